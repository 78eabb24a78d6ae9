#pragma once
// Placing windows: centred on the screen, on another window or on the mouse pointer, or against
// a screen edge; every placement keeps the whole window, its frame and title bar included,
// inside the available area of the screen.

#include <QMargins>
#include <QRect>
#include <Qt>

class QWidget;

namespace pyxtar {

enum class Placement { AsIs, Screen, Window, Mouse };

// The available area of the screen that shows the window (the primary screen when none).
QRect screenArea(const QWidget* window);

// The margins the window manager's frame adds around a window: the window's own once it has been
// framed, else the last ones seen on any window (frames look alike), else none.
QMargins frameMargins(const QWidget* window);
// Frame margins seen on a framed window, used for windows not yet framed. Process-wide.
void rememberFrameMargins(const QMargins& margins);
QMargins rememberedFrameMargins();
void resetFrameMargins();  // for tests

// The geometry a window frame `frame` takes to lie wholly inside `area`: moved the least way in,
// and cut to the area where it is larger.
QRect frameInside(const QRect& frame, const QRect& area);

void moveToScreen(QWidget* window);
void moveToView(QWidget* window, const QWidget* other);  // no other window: the screen
void moveToMouse(QWidget* window);
// Against the screen edges named by `edges` (Qt::AlignLeft, AlignRight, AlignTop, AlignBottom;
// centred along an axis with no edge), `hMargin` / `vMargin` pixels from them.
void moveToScreenEdge(QWidget* window, Qt::Alignment edges, int hMargin = 0, int vMargin = 0);
// Moves the window (and shrinks one larger than the screen) so that its frame lies wholly inside
// the available area.
void keepOnScreen(QWidget* window);
// Shrinks a window larger than the available area to it, frame included; its place stays.
void fitOnScreen(QWidget* window);
void place(QWidget* window, Placement placement, const QWidget* other = nullptr);

// Watches the application's windows as they are shown: each is kept on the screen before it
// appears, again once the window manager has framed it and its frame is known, and whenever a
// shown window grows beyond the screen. The application installs it once.
void keepShownWindowsOnScreen();

}  // namespace pyxtar
