#pragma once
// Widgets named for failure messages, so that a comparison of widgets reads as names.

#include <string>
#include <vector>

#include <QString>

class QRect;
class QWidget;

namespace guitest {

// A rectangle as "left,top widthxheight".
std::string describeRect(const QRect& rect);
// The text a button, label or group box shows; empty for other widgets.
QString captionOf(const QWidget* widget);
// A widget by its class, caption and place, for instance
// `QPushButton "Storno" at 146,271 106x41`; "null" for none.
std::string describeWidget(const QWidget* widget);
// The same for each of `widgets`.
std::vector<std::string> describeWidgets(const std::vector<QWidget*>& widgets);

} // namespace guitest
