#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

// What one run of the renderer was asked to do, already checked for range.
struct RenderOptions
{
    static constexpr int defaultBlockSize = 512;
    static constexpr int minBlockSize = 1;
    static constexpr int maxBlockSize = 16384;

    juce::File input, output;

    // Float parameters given on the command line, by parameter identifier,
    // in plain units; the others keep their defaults.
    std::vector<std::pair<juce::String, float>> parameterValues;

    bool bypass = false;
    int blockSize = defaultBlockSize;
    bool showHelp = false;
};
