#include "gui/framework/placement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace pyxtar {
namespace {

void centreOn(QWidget* window, QPoint centre) {
  QSize size = window->size();
  window->move(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
  keepOnScreen(window);
}

}  // namespace

QRect screenArea(const QWidget* window) {
  QScreen* screen = nullptr;
  if (window != nullptr) screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void keepOnScreen(QWidget* window) {
  QRect area = screenArea(window);
  QSize size = window->size();
  int x = std::min(window->x(), area.right() + 1 - size.width());
  int y = std::min(window->y(), area.bottom() + 1 - size.height());
  window->move(std::max(x, area.left()), std::max(y, area.top()));
}

void moveToScreen(QWidget* window) { centreOn(window, screenArea(window).center()); }

void moveToView(QWidget* window, const QWidget* other) {
  if (other == nullptr) {
    moveToScreen(window);
    return;
  }
  const QWidget* top = other->window();
  centreOn(window, top->geometry().center());
}

void moveToMouse(QWidget* window) { centreOn(window, QCursor::pos(window->screen())); }

void moveToScreenEdge(QWidget* window, Qt::Alignment edges, int hMargin, int vMargin) {
  QRect area = screenArea(window);
  QSize size = window->size();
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

}  // namespace pyxtar
