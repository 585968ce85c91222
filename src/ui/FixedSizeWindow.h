#pragma once

class QSize;
class QWidget;

namespace FixedSizeWindow {

// Styles the window that shows the view as a small fixed window: no title
// text, a content of the size and no other (it cannot be resized), centred on
// the screen, movable by its background, and a close button as its only
// title-bar button. Does nothing while the view is not inside a window of its
// own. Meant for a view controller's setUpWindow() hook; the size is given
// because a window's layout may already have stretched the view.
void setUpWindow(QWidget *view, const QSize &size);

} // namespace FixedSizeWindow
