#pragma once

class QLabel;

namespace KoCenterLabel {

// Shows the label's text again as plain white text, horizontally centred, on a
// clear background, disabled and borderless. A label without text is left as
// it is. Rich text is reduced to its characters, whatever its formatting runs.
void centerText(QLabel *label);

} // namespace KoCenterLabel
