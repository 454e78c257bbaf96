#include "FuzzChecks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// setStateInformation on any bytes: a blob the processor cannot read leaves
// every parameter exactly as it was; one it reads leaves every parameter
// in range, survives a save and restore unchanged, and processes cleanly.

namespace
{
    struct Fixture
    {
        Fixture()
        {
            processor.prepareToPlay (48000.0, 256);

            // A baseline away from the defaults, so that a restore that
            // silently fell back to defaults would show; not bypassed, so
            // that the processing check runs the engine.
            auto& parameters = processor.getParameters();
            for (int i = 0; i < parameters.size(); ++i)
                parameters[i]->setValueNotifyingHost (0.2f + 0.1f * (float) i);

            processor.valueTreeState.getParameter ("bypass")->setValueNotifyingHost (0.0f);

            processor.getStateInformation (baseline);
        }

        juce::ScopedJuceInitialiser_GUI juce;
        TAMSELAudioProcessor processor;
        juce::MemoryBlock baseline;
    };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace FuzzChecks;

    static Fixture fixture;
    auto& processor = fixture.processor;
    const auto blobSize = (int) std::min (size, (size_t) 1 << 20);

    processor.setStateInformation (fixture.baseline.getData(), (int) fixture.baseline.getSize());
    const auto before = allParameterValues (processor);

    processor.setStateInformation (data, blobSize);
    const auto after = allParameterValues (processor);

    if (! isReadableState (data, blobSize))
    {
        require (after == before, "a rejected state changes no parameter");
        return 0;
    }

    require (allNormalised (after), "every parameter is within its range after a state");

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    TAMSELAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    require (allParameterValues (restored) == after, "a restored state round-trips exactly");

    requireFiniteProcessing (processor);
    return 0;
}
