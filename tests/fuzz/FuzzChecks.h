#pragma once

#include "FuzzTarget.h"
#include "ParameterAccess.h"
#include "TAMSELAudioProcessor.h"
#include "TestSignals.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// What every state fuzz target insists on. A broken rule aborts, which the
// fuzzer records as a crash together with the input that caused it.
namespace FuzzChecks
{
    inline void require (bool condition, const char* rule)
    {
        if (! condition)
        {
            std::fprintf (stderr, "broken rule: %s\n", rule);
            std::abort();
        }
    }

    using TestSupport::allParameterValues;

    inline bool allNormalised (const std::vector<float>& values)
    {
        for (auto v : values)
            if (! (v >= 0.0f && v <= 1.0f))
                return false;

        return true;
    }

    // Whether the processor takes the blob as a state: the binary XML that
    // getStateInformation writes, under the root tag in any letter case.
    inline bool isReadableState (const void* data, int size)
    {
        return TAMSELAudioProcessor::parseState (data, size) != nullptr;
    }

    // A few blocks of loud hiss through the processor as it now stands.
    inline void requireFiniteProcessing (TAMSELAudioProcessor& processor)
    {
        juce::Random random (7);
        require (TestSupport::processNoise (processor, 3, 256, random, 0.7f), "output stays finite after a state");

        const auto& smoother = processor.getEngine().getFrequencySmoother();
        require (std::isfinite (smoother.getCurrentValue()), "crossover frequency stays finite after a state");
    }
}
