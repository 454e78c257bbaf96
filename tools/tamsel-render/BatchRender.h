#pragma once

#include "RenderJob.h"
#include "RenderOptions.h"

#include <optional>
#include <vector>

// Renders every input into an existing folder, keeping names and formats,
// several files at once. A file that fails is reported and the others go on.
class BatchRender
{
public:
    explicit BatchRender (const RenderOptions& options);

    // Prints a line on stderr for each failed file and each warning, then the
    // table on stdout. Returns whether every file was rendered.
    bool run();

private:
    struct Entry
    {
        juce::File input, output, plot;
        juce::String name, error, warning;
        std::optional<RenderJob::Result> result;
    };

    void addInputs();
    void refuseCollisions();
    void renderAll (int numWorkers);
    void printTable (double elapsedSeconds, int numWorkers) const;

    const RenderOptions& options;
    std::vector<Entry> entries;
};
