#pragma once
// What the window tells the window manager about its frame under X11; GUI thread.

class QWidget;

namespace ui {

// From now on, each time `window` is about to be shown, its Motif hints offer moving and closing only,
// with a border, a title bar and a system menu: no resize handles, no minimise or maximise. Qt offers
// resizing even for a window of fixed size, and window managers that read the hints would draw the
// handles. Does nothing on other window systems.
void keepFixedFrameHints(QWidget* window);

} // namespace ui
