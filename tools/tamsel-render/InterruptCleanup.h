#pragma once

#include <juce_core/juce_core.h>

// While alive, removes a file if the program is interrupted (Ctrl-C, kill,
// a closed terminal), so an aborted render leaves no partial file behind.
// Several may live at once, one per file being written by parallel renders.
// The interruption then ends the program as it would have anyway.
class InterruptCleanup
{
public:
    explicit InterruptCleanup (const juce::File& file);
    ~InterruptCleanup();

private:
    int slot = -1;

    JUCE_DECLARE_NON_COPYABLE (InterruptCleanup)
};
