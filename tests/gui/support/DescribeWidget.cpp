/*
 * Turns widgets into short strings for failure messages. describeWidget joins the runtime class
 * name, the caption from captionOf and the geometry from describeRect, and describeWidgets applies
 * it to each entry of a list.
 */
#include "gui/support/DescribeWidget.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

namespace guitest {

std::string describeRect(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

QString captionOf(const QWidget* widget) {
    // QAbstractButton covers push buttons, check boxes and radio buttons alike.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        return group->title();
    }
    return {};
}

std::string describeWidget(const QWidget* widget) {
    if (!widget) {
        return "null";
    }
    // metaObject() gives the widget's dynamic class, so a QCheckBox held as QWidget* is named
    // "QCheckBox".
    return std::string(widget->metaObject()->className()) + " \"" +
           captionOf(widget).toStdString() + "\" at " + describeRect(widget->geometry());
}

std::vector<std::string> describeWidgets(const std::vector<QWidget*>& widgets) {
    std::vector<std::string> names;
    for (const QWidget* widget : widgets) {
        names.push_back(describeWidget(widget));
    }
    return names;
}

} // namespace guitest
