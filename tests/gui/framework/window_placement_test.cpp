// Window placement: every window opens with its whole frame, title bar included, inside the
// available area of the screen.

#include "gui/framework/dialogs.h"
#include "gui/framework/panel.h"
#include "gui/framework/placement.h"
#include "tests/gui/framework/gui_test_support.h"
#include "tests/gui/framework/demo_panel.h"

#include <QApplication>
#include <QCursor>
#include <QVBoxLayout>
#include <QMessageBox>
#include <QTimer>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

namespace pyxtar {
namespace {


class WindowPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::testApplication();
    resetFrameMargins();
  }
  void TearDown() override { resetFrameMargins(); }
  static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(WindowPlacementTest, FrameIsMovedTheLeastWayIntoTheArea) {
  const QRect area(0, 0, 800, 600);
  struct Case {
    const char* what;
    QRect frame;
    QRect expected;
  };
  const Case cases[] = {
      {"inside stays", QRect(100, 50, 300, 200), QRect(100, 50, 300, 200)},
      {"title bar above the top", QRect(0, -24, 506, 400), QRect(0, 0, 506, 400)},
      {"left of the screen", QRect(-40, 100, 300, 200), QRect(0, 100, 300, 200)},
      {"past the right and bottom", QRect(700, 500, 300, 200), QRect(500, 400, 300, 200)},
      {"taller than the area", QRect(100, 100, 300, 900), QRect(100, 0, 300, 600)},
      {"larger than the area", QRect(-10, -10, 1000, 700), QRect(0, 0, 800, 600)},
      {"exactly the area", QRect(0, 0, 800, 600), QRect(0, 0, 800, 600)},
  };
  for (const Case& c : cases) EXPECT_EQ(frameInside(c.frame, area), c.expected) << c.what;
}

TEST_F(WindowPlacementTest, PlacementsKeepTheFrameOnTheScreen) {
  // Frames seen on earlier windows count for a window the window manager has not framed yet.
  const QMargins frame(4, 26, 4, 4);
  rememberFrameMargins(frame);
  const QRect screen = area();
  const auto frameOf = [&](const QWidget& w) { return QRect(w.pos(), w.size().grownBy(frame)); };
  PDemo panel(PanelArgs{"Placed", "Placed", QRect(0, 0, 300, screen.height() - 40), nullptr});
  keepOnScreen(&panel);
  EXPECT_TRUE(screen.contains(frameOf(panel))) << frameOf(panel).y() << " " << frameOf(panel).height();
  moveToScreen(&panel);
  EXPECT_TRUE(screen.contains(frameOf(panel)));
  moveToScreenEdge(&panel, Qt::AlignBottom | Qt::AlignRight);
  EXPECT_EQ(frameOf(panel).bottom(), screen.bottom());
  EXPECT_EQ(frameOf(panel).right(), screen.right());
  // A window taller than the screen is cut to it, not below its minimum size.
  panel.resize(300, screen.height() + 100);
  keepOnScreen(&panel);
  EXPECT_EQ(panel.height(), screen.height() - frame.top() - frame.bottom());
  EXPECT_TRUE(screen.contains(frameOf(panel)));
}

TEST_F(WindowPlacementTest, ShownWindowsOpenWhollyOnTheScreen) {
  const QRect screen = area();
  struct Case {
    const char* what;
    QRect rectangle;
  };
  const Case cases[] = {
      {"the corner given is the frame's", QRect(0, 0, 300, 200)},
      {"above and left of the screen", QRect(-120, -80, 300, 200)},
      {"below and right of the screen", QRect(screen.right() - 50, screen.bottom() - 20, 300, 200)},
  };
  for (const Case& c : cases) {
    PDemo panel(PanelArgs{"Placed", "Placed", c.rectangle, nullptr});
    panel.show();
    QApplication::processEvents();
    const QRect frame = panel.frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << c.what << ": " << frame.x() << "," << frame.y();
    if (c.rectangle.topLeft() == QPoint(0, 0)) {
      EXPECT_EQ(frame.topLeft(), screen.topLeft()) << c.what;
    }
    panel.hide();
  }
}

TEST_F(WindowPlacementTest, ADialogTheProgramDoesNotPlaceOpensOnItsOwner) {
  // The kit's own dialogs (a file browser's question) centre themselves on their owner as they
  // show; keeping windows on the screen must not take that place from them.
  const QRect screen = area();
  PDemo owner(PanelArgs{"Owner", "Owner", QRect(screen.left() + 200, screen.top() + 150, 420, 300), nullptr});
  owner.show();
  QApplication::processEvents();
  QRect box;
  QTimer::singleShot(0, &owner, [&] {
    auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(shown, nullptr);
    box = shown->frameGeometry();
    shown->done(QMessageBox::No);
  });
  QMessageBox::warning(&owner, "Save sample file", "run1.sam already exists.\nDo you want to replace it?",
                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
  EXPECT_LE((box.center() - owner.frameGeometry().center()).manhattanLength(), 10)
      << "box at " << box.x() << ", " << box.y();
  EXPECT_TRUE(screen.contains(box));
}

// A box opens over the window it belongs to, centred on it, with the size it shows with: placed
// on the screen or on its window, and on the mouse pointer unless the pointer lies elsewhere. A
// box without a shown window keeps its place on the screen.
TEST_F(WindowPlacementTest, ABoxOpensOverItsWindow) {
  const QRect screen = area();
  PDemo owner(PanelArgs{"Owner", "Expression Editor", QRect(screen.left() + 40, screen.top() + 30, 420, 300), nullptr});
  owner.show();
  QApplication::processEvents();
  const QPoint away = screen.bottomRight() - QPoint(20, 20);
  const QPoint onOwner = owner.frameGeometry().center() + QPoint(60, 40);
  QCursor::setPos(away);
  const bool pointerMoves = QCursor::pos() == away;
  struct Case {
    const char* what;
    bool withOwner;
    Placement placement;
    QPoint pointer;  // where the pointer rests
    bool onPointer;  // centred on the pointer, else on the owner (or the screen without one)
  };
  const std::vector<Case> cases = {
      {"on the screen", true, Placement::Screen, away, false},
      {"on its window", true, Placement::Window, away, false},
      {"on the pointer, which lies elsewhere", true, Placement::Mouse, away, false},
      {"on the pointer, which lies on its window", true, Placement::Mouse, onOwner, true},
      {"without a window", false, Placement::Screen, away, false},
  };
  const std::string message =
      "Current expression cannot be evaluated.\n The formula holds more than one statement (\",\" and "
      "\";\" separate statements; a formula is one statement).\n Write decimal numbers with a point: "
      "1.5, not 1,5.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.placement == Placement::Mouse && !pointerMoves) continue;
    QCursor::setPos(c.pointer);
    QRect box;
    ScopedModalHook hook([&](QWidget* window) {
      box = window->frameGeometry();
      window->hide();
    });
    BoxRequest request;
    request.kind = BoxKind::Error;
    request.title = "Error";
    request.message = message;
    request.placement = c.placement;
    request.owner = c.withOwner ? &owner : nullptr;
    realDialogs().showBox(request);
    ASSERT_FALSE(box.isEmpty());
    const QPoint expected = c.onPointer ? c.pointer : c.withOwner ? owner.frameGeometry().center() : screen.center();
    EXPECT_LE((box.center() - expected).manhattanLength(), 4)
        << "box centred at " << box.center().x() << ", " << box.center().y() << " for " << expected.x()
        << ", " << expected.y();
    EXPECT_TRUE(screen.contains(box));
  }
}

// A window placed while hidden whose size changes as it shows (its layout needs more room than the
// size it was placed with) is centred where it was placed, with the size it shows with.
TEST_F(WindowPlacementTest, AWindowThatGrowsAsItShowsStaysCentredWhereItWasPlaced) {
  const QRect screen = area();
  QWidget other;
  other.setGeometry(screen.left() + 300, screen.top() + 200, 500, 400);
  other.show();
  QApplication::processEvents();
  for (const char* placement : {"screen", "window", "window, moved meanwhile"}) {
    SCOPED_TRACE(placement);
    QWidget window(nullptr, Qt::Window);
    auto* layout = new QVBoxLayout(&window);
    auto* content = new QWidget(&window);
    content->setMinimumSize(400, 260);
    layout->addWidget(content);
    window.resize(120, 80);
    QPoint expected;
    if (std::string(placement) == "screen") {
      moveToScreen(&window);
      expected = screen.center();
    } else {
      moveToView(&window, &other);
      expected = other.frameGeometry().center();
    }
    const bool moved = std::string(placement).find("moved") != std::string::npos;
    if (moved) window.move(screen.left() + 10, screen.top() + 10);
    window.show();
    QApplication::processEvents();
    ASSERT_GE(window.width(), 400);
    if (moved) {
      EXPECT_EQ(window.pos(), QPoint(screen.left() + 10, screen.top() + 10)) << "a window moved stays";
    } else {
      EXPECT_LE((window.frameGeometry().center() - expected).manhattanLength(), 4)
          << window.frameGeometry().center().x() << ", " << window.frameGeometry().center().y();
    }
  }
}

TEST_F(WindowPlacementTest, AShownWindowThatGrowsStaysOnTheScreen) {
  const QRect screen = area();
  PDemo panel(PanelArgs{"Growing", "Growing", QRect(screen.right() - 450, screen.top() + 50, 420, 300), nullptr});
  panel.show();
  QApplication::processEvents();
  ASSERT_TRUE(screen.contains(panel.frameGeometry()));
  panel.resize(screen.width() / 2 + 200, 300);  // its content needs more room
  QApplication::processEvents();
  EXPECT_TRUE(screen.contains(panel.frameGeometry()))
      << panel.frameGeometry().x() << ", " << panel.frameGeometry().width();
  EXPECT_EQ(panel.width(), screen.width() / 2 + 200);
  // Larger than the screen: cut to it.
  panel.resize(screen.width() + 300, 300);
  QApplication::processEvents();
  EXPECT_TRUE(screen.contains(panel.frameGeometry()));
  // Moved by the user, a window goes where it is put.
  panel.resize(300, 200);
  panel.move(screen.right() - 100, screen.top() + 50);
  QApplication::processEvents();
  EXPECT_EQ(panel.pos(), QPoint(screen.right() - 100, screen.top() + 50));
}

}  // namespace
}  // namespace pyxtar
