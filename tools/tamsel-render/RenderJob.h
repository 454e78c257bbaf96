#pragma once

#include "AudioFileFormats.h"
#include "OfflineRenderer.h"
#include "RenderOptions.h"

#include <functional>
#include <optional>

class ActivityPlot;
class OutputFile;

// One render from IN to OUT: opens and checks both files, renders into a
// hidden temporary file beside OUT and renames it to OUT only once it is
// complete and reads back whole; then draws the plot, if one is asked for.
// Throws RenderError, leaving no OUT behind, on any failure of the render;
// a plot that cannot be made is reported in the result, after the render.
// Jobs share nothing, so several may run at once on different threads.
class RenderJob
{
public:
    struct Result
    {
        double durationSeconds = 0.0, sampleRate = 0.0, elapsedSeconds = 0.0;
        int numChannels = 0, inputBits = 0;
        bool inputFloat = false;
        AudioFileFormats::Encoding output;
        juce::String formatName;
        OfflineRenderer::Activity activity;
        juce::StringArray warnings; // one line each, where OUT is not all that IN was or the settings do less than they seem
        juce::String plotError;     // the render is done, but its plot could not be made
    };

    RenderJob (const RenderOptions& options, const juce::File& input, const juce::File& output, const juce::File& plot);

    // progress is called from the thread that runs the job.
    Result run (const std::function<void (double fraction)>& progress);

    // The one line that a render of a single file prints.
    juce::String summarise (const Result& result) const;

private:
    void checkFiles() const;
    std::unique_ptr<juce::AudioFormatReader> openInput (AudioFileFormats& formats) const;
    static Result describe (const juce::AudioFormatReader& reader, juce::AudioFormat& format);
    void renderInto (const OutputFile& file, juce::AudioFormatReader& reader, juce::AudioFormat& format, Result& result,
                     std::optional<ActivityPlot>& activityPlot, const std::function<void (double)>& progress) const;
    ActivityPlot makePlot (const OfflineRenderer& renderer, double sampleRate, juce::int64 length) const;
    static void checkReadsBackWhole (AudioFileFormats& formats, const juce::File& written, const juce::AudioFormatReader& reader);
    void drawPlot (const ActivityPlot& activityPlot, Result& result) const;

    const RenderOptions& options;
    const juce::File input, output, plot;
};
