#include "gui/framework/placement.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace pyxtar {
namespace {

QMargins& remembered() {
  static QMargins margins;
  return margins;
}

// A window placed before it is shown remembers where it was centred and with which size and
// place: a window whose size changes as it shows (its layout or its style asks for more room, a
// box fits its text) is centred there again with the size it shows with, unless it was moved
// meanwhile.
constexpr char kPlacedCentre[] = "pyxtarPlacedCentre";
constexpr char kPlacedSize[] = "pyxtarPlacedSize";
constexpr char kPlacedAt[] = "pyxtarPlacedAt";
// A window shown but not yet framed by the window manager.
constexpr char kAwaitingFrame[] = "pyxtarAwaitingFrame";
// Where the program last put a window (its frame's top left corner).
constexpr char kKeptAt[] = "pyxtarKeptAt";

void centreOn(QWidget* window, QPoint centre) {
  const QMargins m = frameMargins(window);
  const QSize frame = window->size().grownBy(m);
  window->move(centre.x() - frame.width() / 2, centre.y() - frame.height() / 2);
  keepOnScreen(window);
  if (!window->isVisible()) {
    window->setProperty(kPlacedCentre, centre);
    window->setProperty(kPlacedSize, window->size());
    window->setProperty(kPlacedAt, window->pos());
  }
}

bool isPlacedWindow(const QWidget* widget) {
  if (widget == nullptr || !widget->isWindow()) return false;
  const Qt::WindowType type = widget->windowType();
  return type == Qt::Window || type == Qt::Dialog;
}

// A window placed while hidden whose size has changed since is centred again on the same point
// as it shows.
void replaceAsShown(QWidget* window) {
  const QVariant centre = window->property(kPlacedCentre);
  if (!centre.isValid()) return;
  const QSize placedSize = window->property(kPlacedSize).toSize();
  const QPoint placedAt = window->property(kPlacedAt).toPoint();
  for (const char* name : {kPlacedCentre, kPlacedSize, kPlacedAt}) window->setProperty(name, QVariant());
  if (window->pos() == placedAt && window->size() != placedSize) centreOn(window, centre.toPoint());
  for (const char* name : {kPlacedCentre, kPlacedSize, kPlacedAt}) window->setProperty(name, QVariant());
}

class ShownWindowKeeper : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize) return false;
    if (!watched->isWidgetType()) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!isPlacedWindow(window)) return false;
    if (type == QEvent::Show) {
      replaceAsShown(window);
      // Placed with the frame seen on earlier windows before it appears ... A window that the
      // program did not place (a box of the kit's own, such as a file browser's question) places
      // itself as it shows, a dialog centred on its owner: moving it here would take that place
      // from it, so it is only made to fit.
      if (window->testAttribute(Qt::WA_Moved))
        keepOnScreen(window);
      else
        fitOnScreen(window);
      window->setProperty(kAwaitingFrame, true);
      return false;
    }
    if (!window->isVisible()) return false;
    const QWindow* handle = window->windowHandle();
    if (window->property(kAwaitingFrame).toBool() && handle != nullptr && !handle->frameMargins().isNull()) {
      // ... and again with its own frame once the window manager has put one round it. A place
      // off the screen that the window reports as its frame arrives is one the window manager
      // passes through (the frame round the screen's corner) while the program's last move is
      // still on its way: the window goes back where the program put it.
      window->setProperty(kAwaitingFrame, false);
      rememberFrameMargins(handle->frameMargins());
      const QVariant kept = window->property(kKeptAt);
      if (kept.isValid() && !screenArea(window).contains(window->frameGeometry())) window->move(kept.toPoint());
    } else if (type != QEvent::Resize) {
      return false;  // a window the user moves goes where the user puts it
    }
    // A shown window that grows (its content needs more room) is kept on the screen as well.
    if (!screenArea(window).contains(window->frameGeometry())) keepOnScreen(window);
    return false;
  }
};

}  // namespace

QRect screenArea(const QWidget* window) {
  QScreen* screen = nullptr;
  if (window != nullptr) screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QMargins frameMargins(const QWidget* window) {
  if (window != nullptr && window->testAttribute(Qt::WA_WState_Created)) {
    if (const QWindow* handle = window->windowHandle(); handle != nullptr && !handle->frameMargins().isNull())
      return handle->frameMargins();
  }
  return remembered();
}

void rememberFrameMargins(const QMargins& margins) { remembered() = margins; }

QMargins rememberedFrameMargins() { return remembered(); }

void resetFrameMargins() { remembered() = QMargins(); }

QRect frameInside(const QRect& frame, const QRect& area) {
  const int width = std::min(frame.width(), area.width());
  const int height = std::min(frame.height(), area.height());
  const int x = std::clamp(frame.x(), area.left(), area.right() + 1 - width);
  const int y = std::clamp(frame.y(), area.top(), area.bottom() + 1 - height);
  return QRect(x, y, width, height);
}

void keepOnScreen(QWidget* window) {
  // A window's position is that of its frame; its size is that of its inside.
  const QMargins m = frameMargins(window);
  const QRect frame(window->pos(), window->size().grownBy(m));
  const QRect inside = frameInside(frame, screenArea(window));
  if (inside.size() != frame.size()) {
    const QSize size = inside.size().shrunkBy(m).expandedTo(window->minimumSize());
    window->resize(size);
  }
  window->move(inside.topLeft());
  window->setProperty(kKeptAt, window->pos());
}

void fitOnScreen(QWidget* window) {
  const QMargins m = frameMargins(window);
  const QSize frame = window->size().grownBy(m);
  const QSize area = screenArea(window).size();
  if (frame.width() > area.width() || frame.height() > area.height())
    window->resize(frame.boundedTo(area).shrunkBy(m).expandedTo(window->minimumSize()));
}

void moveToScreen(QWidget* window) { centreOn(window, screenArea(window).center()); }

void moveToView(QWidget* window, const QWidget* other) {
  if (other == nullptr) {
    moveToScreen(window);
    return;
  }
  const QWidget* top = other->window();
  centreOn(window, top->frameGeometry().center());
}

void moveToMouse(QWidget* window) { centreOn(window, QCursor::pos(window->screen())); }

void moveToScreenEdge(QWidget* window, Qt::Alignment edges, int hMargin, int vMargin) {
  const QRect area = screenArea(window);
  const QSize size = window->size().grownBy(frameMargins(window));
  int x = area.left() + (area.width() - size.width()) / 2;
  if (edges & Qt::AlignLeft) x = area.left() + hMargin;
  if (edges & Qt::AlignRight) x = area.right() + 1 - size.width() - hMargin;
  int y = area.top() + (area.height() - size.height()) / 2;
  if (edges & Qt::AlignTop) y = area.top() + vMargin;
  if (edges & Qt::AlignBottom) y = area.bottom() + 1 - size.height() - vMargin;
  window->move(x, y);
  keepOnScreen(window);
}

void place(QWidget* window, Placement placement, const QWidget* other) {
  switch (placement) {
    case Placement::AsIs: break;
    case Placement::Screen: moveToScreen(window); break;
    case Placement::Window: moveToView(window, other); break;
    case Placement::Mouse: moveToMouse(window); break;
  }
}

void keepShownWindowsOnScreen() {
  static ShownWindowKeeper* keeper = nullptr;
  if (keeper != nullptr || QCoreApplication::instance() == nullptr) return;
  keeper = new ShownWindowKeeper(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(keeper);
}

}  // namespace pyxtar
