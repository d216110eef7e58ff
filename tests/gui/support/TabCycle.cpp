/*
 * Drives the focus chain with real Tab or Shift+Tab presses and releases and records each widget
 * the focus lands on. It stops when the focus returns to the start, is lost, or the press limit is
 * reached.
 */
#include "gui/support/TabCycle.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace guitest {

std::vector<QWidget*> tabCycle(bool backwards, int limit) {
    const Qt::Key key = backwards ? Qt::Key_Backtab : Qt::Key_Tab;
    const Qt::KeyboardModifiers modifiers = backwards ? Qt::ShiftModifier : Qt::NoModifier;
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    // A null last entry ends the loop, since no widget is left to send the key to.
    for (int press = 0; press < limit && visited.back(); ++press) {
        QTest::keyPress(visited.back(), key, modifiers);
        QWidget* focus = QApplication::focusWidget(); // the release goes where the focus went
        QTest::keyRelease(focus ? focus : visited.back(), key, modifiers);
        // Example: focus moving A→B→C→A returns {A, B, C}; A is not repeated.
        if (focus == visited.front()) {
            break;
        }
        visited.push_back(focus);
    }
    return visited;
}

} // namespace guitest
