/*
 * Finds layout faults that cut or crowd a caption, measured with each widget's own font and style.
 * captionFitProblems makes a Checker whose checkChildren takes a parent's visible direct children
 * and, for each one, checks its caption room, its extent against the parent and every later
 * sibling, and the gap after a check box's or radio button's caption. It recurses only into group
 * boxes. drawnCaption asks the style where a button's text goes, extentOf narrows a label to its
 * text, and every finding is appended to the one problems list.
 */
#include "gui/support/CaptionFit.h"

#include <optional>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "gui/support/DescribeWidget.h"

namespace guitest {

namespace {

// Only spaces are chopped, so "Name:  " is measured as "Name:".
QString withoutTrailingBlanks(QString text) {
    while (text.endsWith(QLatin1Char(' '))) {
        text.chop(1);
    }
    return text;
}

// A caption and the rectangle, in its widget's coordinates, where the style draws it.
struct Caption {
    QString text;
    QRect room;
};

// The option carries the widget's state and text, so subElementRect returns the content rectangle
// the style gives that button. A label's room is its contentsRect. Any other widget gives nullopt
// and gets no caption check.
std::optional<Caption> drawnCaption(const QWidget* widget) {
    QStyleOptionButton option;
    option.initFrom(widget);
    QStyle::SubElement element;
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        option.text = button->text();
        // The auto-default feature can change the rectangle the style returns, so the option must
        // carry it.
        if (button->autoDefault()) {
            option.features |= QStyleOptionButton::AutoDefaultButton;
        }
        element = QStyle::SE_PushButtonContents;
    } else if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
        option.text = box->text();
        element = QStyle::SE_CheckBoxContents;
    } else if (const auto* radio = qobject_cast<const QRadioButton*>(widget)) {
        option.text = radio->text();
        element = QStyle::SE_RadioButtonContents;
    } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return Caption{label->text(), label->contentsRect()};
    } else {
        return std::nullopt;
    }
    return Caption{option.text, widget->style()->subElementRect(element, &option, widget)};
}

// What a control takes of its parent: its rectangle, and for a label only as far as its text.
QRect extentOf(const QWidget* widget) {
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (!label) {
        return widget->geometry();
    }
    // Example: a label at x=10 that is 200 wide, with contents starting at 2 and text 60 wide,
    // gets width 62. A field placed at x=110 under the rest of the label then counts as no
    // overlap.
    QRect extent = widget->geometry();
    const int text = widget->fontMetrics().horizontalAdvance(withoutTrailingBlanks(label->text()));
    extent.setWidth(label->contentsRect().left() + text);
    return extent;
}

bool sameRow(const QRect& a, const QRect& b) {
    // Vertical overlap with inclusive edges. QRect's bottom is top+height-1, so a rectangle at top
    // 0, height 10 (bottom 9) and one at top 10 are not on one row.
    return a.top() <= b.bottom() && b.top() <= a.bottom();
}

class Checker {
public:
    // Each pair is compared once (j > i), so an overlap is reported once and is named by the
    // earlier control.
    void checkChildren(const QWidget& parent) {
        std::vector<const QWidget*> controls;
        for (const QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // isVisibleTo judges visibility relative to the parent, so a window that is not yet
            // shown can still be checked. Child windows are left out.
            if (!child->isWindow() && child->isVisibleTo(&parent)) {
                controls.push_back(child);
            }
        }
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const QWidget* control = controls[i];
            checkCaption(*control);
            if (!parent.rect().contains(extentOf(control))) {
                problem(describeWidget(control) + " reaches outside its parent (" +
                        describeRect(parent.rect()) + ")");
            }
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                if (extentOf(control).intersects(extentOf(controls[j]))) {
                    problem(describeWidget(control) + " overlaps " + describeWidget(controls[j]));
                }
            }
            checkGapAfterCaption(*control, controls);
            if (qobject_cast<const QGroupBox*>(control)) {
                checkChildren(*control);
            }
        }
    }

    std::vector<std::string> problems;

private:
    void problem(const std::string& text) { problems.push_back(text); }

    void checkCaption(const QWidget& control) {
        if (const auto* group = qobject_cast<const QGroupBox*>(&control)) {
            // drawnCaption knows no group box, so its title is judged by minimumSizeHint alone.
            // The return keeps the size-hint check below from running for group boxes.
            if (group->width() < group->minimumSizeHint().width()) {
                problem(describeWidget(group) + " is narrower than its title needs (" +
                        std::to_string(group->minimumSizeHint().width()) + ")");
            }
            return;
        }
        const std::optional<Caption> caption = drawnCaption(&control);
        if (!caption) {
            return;
        }
        // With TextShowMnemonic an '&' marker is measured as the underline it becomes, so "&Save"
        // needs the width of "Save".
        const QSize needed = control.fontMetrics().size(Qt::TextShowMnemonic, caption->text);
        if (needed.width() > caption->room.width() || needed.height() > caption->room.height()) {
            problem(describeWidget(&control) + " cuts its caption: it needs " +
                    std::to_string(needed.width()) + "x" + std::to_string(needed.height()) +
                    ", the style draws it in " + describeRect(caption->room));
        }
        if (!qobject_cast<const QPushButton*>(&control) &&
            control.width() < control.sizeHint().width()) {
            problem(describeWidget(&control) + " is narrower than its size hint (" +
                    std::to_string(control.sizeHint().width()) + ")");
        }
    }

    void checkGapAfterCaption(const QWidget& control, const std::vector<const QWidget*>& row) {
        if (!qobject_cast<const QCheckBox*>(&control) &&
            !qobject_cast<const QRadioButton*>(&control)) {
            return;
        }
        // The guard above lets only check boxes and radio buttons through, and drawnCaption always
        // returns a value for those.
        const Caption caption = *drawnCaption(&control);
        // The end is in parent coordinates. Example: a control at x=10 with room starting at 20
        // and text 50 wide ends at 80. With a spacing of 6, a control on the same row starting at
        // 84 is reported (84-80 < 6).
        const int captionEnd =
            control.x() + caption.room.left() +
            control.fontMetrics().horizontalAdvance(withoutTrailingBlanks(caption.text));
        const int gap = control.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
        for (const QWidget* other : row) {
            const QRect place = extentOf(other);
            // `row` holds all siblings. Only those starting right of this control's left edge and
            // sharing its row are checked.
            if (other != &control && place.left() > control.x() &&
                sameRow(place, control.geometry()) && place.left() - captionEnd < gap) {
                problem(describeWidget(&control) + " ends its caption at " +
                        std::to_string(captionEnd) + ", less than " + std::to_string(gap) +
                        " pixels before " + describeWidget(other));
            }
        }
    }
};

} // namespace

std::vector<std::string> captionFitProblems(const QWidget& window) {
    Checker checker;
    checker.checkChildren(window);
    return std::move(checker.problems);
}

} // namespace guitest
