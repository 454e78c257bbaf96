#pragma once

#include <juce_core/juce_core.h>

// A one-line progress bar on stderr. It stays hidden unless stderr is a
// terminal and the run has already taken half a second, so short renders
// and logs see nothing of it.
class ProgressBar
{
public:
    ProgressBar();
    ~ProgressBar();

    // note follows the percentage, as a batch's count of finished files.
    void update (double fraction, const juce::String& note = {});

private:
    void clear();

    bool enabled;
    bool shown = false;
    int shownLength = 0;
    double startMs, lastDrawMs = 0.0;
};
