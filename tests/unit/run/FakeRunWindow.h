#pragma once
// A window for the send run without a window system: it keeps the caption, records the caption
// at every pump and every message box, and says whether the run is unattended.

#include <vector>

#include "run/RunWindow.h"

namespace runtest {

class FakeRunWindow : public run::RunWindow {
public:
    Text caption;
    bool unattended = false;
    std::vector<Text> captionsAtPumps; // the caption at each pump, in order
    std::vector<Text> messages;        // the text of each message box, in order

    Text Caption() const override { return caption; }
    void SetCaption(const Text& text) override { caption = text; }
    void Pump() override { captionsAtPumps.push_back(caption); }
    void ShowMessage(const Text& text) override { messages.push_back(text); }
    bool Unattended() const override { return unattended; }
};

} // namespace runtest
