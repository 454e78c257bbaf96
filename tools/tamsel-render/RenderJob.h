#pragma once

#include "OfflineRenderer.h"
#include "RenderOptions.h"

#include <functional>

// One render from IN to OUT: opens and checks both files, renders into a
// hidden temporary file beside OUT and renames it to OUT only once it is
// complete and reads back whole; then draws the plot, if one is asked for.
// Throws RenderError, leaving no OUT behind, on any failure. Jobs share
// nothing, so several may run at once on different threads.
class RenderJob
{
public:
    struct Result
    {
        double durationSeconds = 0.0, sampleRate = 0.0, elapsedSeconds = 0.0;
        int numChannels = 0, inputBits = 0, outputBits = 0;
        juce::String formatName;
        OfflineRenderer::Activity activity;
        juce::String warning; // one line when the settings do less than they seem to at this file's rate
    };

    RenderJob (const RenderOptions& options, const juce::File& input, const juce::File& output, const juce::File& plot);

    // progress is called from the thread that runs the job.
    Result run (const std::function<void (double fraction)>& progress);

    // The one line that a render of a single file prints.
    juce::String summarise (const Result& result) const;

private:
    void checkFiles() const;

    const RenderOptions& options;
    const juce::File input, output, plot;
};
