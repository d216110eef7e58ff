#pragma once
// The keyboard's way through a window, as a user finds it by pressing Tab.

#include <vector>

class QWidget;

namespace guitest {

// The widgets that the focus visits when Tab (or Shift+Tab) is pressed again and again, from
// the widget that has the focus until the focus comes back to it (that widget first), or
// `limit` presses; a null entry last means the focus left the window. Each press and each release
// is a real key event that goes to the widget with the focus at that moment, as from a keyboard, so
// that key-release handlers run too.
std::vector<QWidget*> tabCycle(bool backwards = false, int limit = 60);

} // namespace guitest
