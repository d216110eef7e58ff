#pragma once
// Whether a window shows every caption whole, in the font and style it really has: each problem
// as a line of text, so that a failing test names the widget and the pixels.

#include <string>
#include <vector>

class QWidget;

namespace guitest {

// The problems of `window`'s controls (its own children and those of its group boxes), empty
// when there are none:
// - a caption that does not fit the place where the style draws it (a push button's contents,
//   a check box's or radio button's text beside its indicator, a label's contents);
// - a label, check box or radio button narrower than its size hint, a group box narrower than
//   its title needs;
// - two controls of one parent that overlap, or a control that reaches outside its parent (a
//   label counts as far as its text without trailing blanks, which may run under its field);
// - a check box's or radio button's caption that ends less than the style's layout spacing
//   before the next control on its row.
std::vector<std::string> captionFitProblems(const QWidget& window);

} // namespace guitest
