#pragma once

#include "RenderJob.h"
#include "RenderOptions.h"

#include <atomic>
#include <optional>
#include <vector>

// Renders every input into an existing folder, keeping names and formats,
// several files at once. A file that fails is reported and the others go on.
class BatchRender
{
public:
    explicit BatchRender (const RenderOptions& options);

    // Prints a line on stderr for each failed file, failed plot and warning,
    // then the table on stdout. Returns whether every file was rendered with
    // its plot.
    bool run();

private:
    struct Entry
    {
        juce::File input, output, plot;
        juce::String name, error, plotError;
        juce::StringArray warnings;
        std::optional<RenderJob::Result> result;
    };

    void addInputs();
    void namePlots();
    void refuseCollisions();
    void renderAll (int numWorkers);
    void renderEntry (Entry& entry, std::atomic<double>& fraction) const;
    void printTable (double elapsedSeconds, int numWorkers) const;

    const RenderOptions& options;
    std::vector<Entry> entries;
};
