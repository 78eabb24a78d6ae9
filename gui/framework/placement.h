#pragma once
// Placing windows: centred on the screen, on another window or on the mouse pointer, or against
// a screen edge; every placement keeps the window inside the screen.

#include <QRect>
#include <Qt>

class QWidget;

namespace pyxtar {

enum class Placement { AsIs, Screen, Window, Mouse };

// The available area of the screen that shows the window (the primary screen when none).
QRect screenArea(const QWidget* window);

void moveToScreen(QWidget* window);
void moveToView(QWidget* window, const QWidget* other);  // no other window: the screen
void moveToMouse(QWidget* window);
// Against the screen edges named by `edges` (Qt::AlignLeft, AlignRight, AlignTop, AlignBottom;
// centred along an axis with no edge), `hMargin` / `vMargin` pixels from them.
void moveToScreenEdge(QWidget* window, Qt::Alignment edges, int hMargin = 0, int vMargin = 0);
void keepOnScreen(QWidget* window);
void place(QWidget* window, Placement placement, const QWidget* other = nullptr);

}  // namespace pyxtar
