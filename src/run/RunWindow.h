#pragma once
// What the send run needs of the window it runs in, and all it may reach of it. The main window
// implements it; tests put a fake of their own in its place.

#include "platform/Text.h"

namespace run {

class RunWindow {
public:
    virtual ~RunWindow() = default;

    // The window's caption, the run's status line.
    virtual Text Caption() const = 0;
    virtual void SetCaption(const Text& text) = 0;

    // Lets the window repaint and handle input once.
    virtual void Pump() = 0;

    // A message box with `text`; returns when the user has closed it.
    virtual void ShowMessage(const Text& text) = 0;

    // True for an unattended run (/auto): it shows no box and never waits for a person.
    virtual bool Unattended() const = 0;
};

} // namespace run
