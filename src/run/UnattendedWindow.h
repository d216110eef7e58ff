#pragma once
// The window of a run that no one watches: the unattended program has no window, so the caption
// is kept only for the run's own use, a pump has nothing to do, and no box is ever waited for.

#include <utility>

#include "run/RunWindow.h"

namespace run {

class UnattendedWindow : public RunWindow {
public:
    // `caption` is the caption that the run puts back at its end.
    explicit UnattendedWindow(Text caption) : caption_(std::move(caption)) {}

    Text Caption() const override { return caption_; }
    void SetCaption(const Text& text) override { caption_ = text; }
    void Pump() override {}
    // The run shows no box in an unattended run; should one still be asked for, its text goes
    // to the standard error, where the program's own start-up messages go, and nothing waits.
    void ShowMessage(const Text& text) override;
    bool Unattended() const override { return true; }

private:
    Text caption_;
};

} // namespace run
