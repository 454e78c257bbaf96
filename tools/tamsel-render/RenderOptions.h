#pragma once

#include "ParameterDefaults.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// What one run of the renderer was asked to do, already checked for range.
struct RenderOptions
{
    static constexpr int defaultBlockSize = 512;
    static constexpr int minBlockSize = 1;
    static constexpr int maxBlockSize = 16384;
    static constexpr int maxJobs = 256;

    // Given as on the command line: files, or in a batch also folders.
    juce::Array<juce::File> inputs;

    // OUT for one file; with intoFolder, the existing folder that takes every output.
    juce::File destination;
    bool intoFolder = false;

    // Float parameters given on the command line, by parameter identifier,
    // in plain units; the others keep their defaults.
    std::vector<std::pair<juce::String, float>> parameterValues;

    bool bypass = ParameterDefaults::bypass;
    int filterMode = ParameterDefaults::filterMode; // index into the parameter table's choices
    int blockSize = defaultBlockSize;
    int jobs = 0;       // 0: one per core

    // A PNG file for one render; in a batch, the folder for one NAME.png per input.
    juce::File plot;

    bool showHelp = false, showVersion = false;
};
