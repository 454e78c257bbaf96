#pragma once

struct _XDisplay;

// A bare X server (Xvfb without a window manager) lacks the window-manager
// atoms that JUCE looks up "only if they exist"; the first window then fails
// with BadAtom. Interning them on a connection of our own, kept open for the
// life of this object, makes them exist. Does nothing without a display.
class BareXServerAtoms
{
public:
    BareXServerAtoms();
    ~BareXServerAtoms();

    BareXServerAtoms (const BareXServerAtoms&) = delete;
    BareXServerAtoms& operator= (const BareXServerAtoms&) = delete;

    bool hasDisplay() const noexcept { return display != nullptr; }

private:
    _XDisplay* display = nullptr;
};
