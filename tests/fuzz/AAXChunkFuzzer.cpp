#include "FuzzChecks.h"

#include "AAXEffectInstance.h"
#include "AAX_Controller.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// SetChunk of an AAX instance on any bytes, for both of its chunks: the
// first input byte picks the juce chunk (the processor's state) or the
// controls chunk (the host's copy of the parameters), the rest is the chunk.
// Both views of the parameters stay in range, a juce chunk the processor
// cannot read changes neither, and whatever was accepted survives GetChunk
// into a fresh instance.

namespace
{
    struct Instance
    {
        Instance()
        {
            FuzzChecks::require (effect != nullptr && effect->Initialize (&controller) == AAX_SUCCESS, "an instance initialises");
        }

        ~Instance() { effect->Uninitialize(); }

        // The host's copy of every parameter.
        std::vector<double> hostValues() const
        {
            int32_t count = 0;
            effect->GetNumberOfParameters (&count);
            std::vector<double> values;

            for (int32_t i = 0; i < count; ++i)
            {
                const AAX_ParameterDescription* description = nullptr;
                double value = -1.0;
                FuzzChecks::require (effect->GetParameterDescription (i, &description) == AAX_SUCCESS, "every parameter has a description");
                effect->GetParameterNormalizedValue (description->id.c_str(), &value);
                values.push_back (value);
            }

            return values;
        }

        std::vector<uint8_t> chunk (AAX_CTypeID id) const
        {
            uint32_t size = 0;
            FuzzChecks::require (effect->GetChunkSize (id, &size) == AAX_SUCCESS, "GetChunkSize succeeds");
            std::vector<uint8_t> bytes (size);
            uint32_t written = 0;
            FuzzChecks::require (effect->GetChunk (id, bytes.data(), size, &written) == AAX_SUCCESS, "GetChunk succeeds");
            bytes.resize (written);
            return bytes;
        }

        // The processor's own values, as its juce chunk carries them.
        std::vector<float> processorValues (TAMSELAudioProcessor& reader) const
        {
            const auto state = chunk (AAXEffectInstance::juceChunkID);
            reader.setStateInformation (state.data(), (int) state.size());
            return FuzzChecks::allParameterValues (reader);
        }

        AAX_Controller controller;
        std::unique_ptr<AAX_IEffectParameters> effect { AAXEffectInstance::create() };
    };

    bool allNormalised (const std::vector<double>& values)
    {
        return std::all_of (values.begin(), values.end(), [] (double v) { return v >= 0.0 && v <= 1.0; });
    }

    struct Fixture
    {
        juce::ScopedJuceInitialiser_GUI juce;
        TAMSELAudioProcessor reader;
        std::vector<uint8_t> defaultState;
    };
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace FuzzChecks;

    if (size == 0)
        return 0;

    static Fixture fixture;
    const auto chunkID = data[0] % 2 == 0 ? AAXEffectInstance::juceChunkID : AAX_ControlsChunkID;
    const auto* bytes = data + 1;
    const auto count = (uint32_t) std::min (size - 1, (size_t) 1 << 20);

    Instance instance;
    const auto hostBefore = instance.hostValues();
    const auto processorBefore = instance.processorValues (fixture.reader);

    instance.effect->SetChunk (chunkID, bytes, count);
    const auto hostAfter = instance.hostValues();
    const auto processorAfter = instance.processorValues (fixture.reader);

    require (allNormalised (hostAfter), "the host's parameters stay in range");
    require (FuzzChecks::allNormalised (processorAfter), "the processor's parameters stay in range");

    if (chunkID == AAXEffectInstance::juceChunkID && ! isReadableState (bytes, (int) count))
    {
        require (hostAfter == hostBefore, "a rejected juce chunk leaves the host's parameters");
        require (processorAfter == processorBefore, "a rejected juce chunk leaves the processor's parameters");
        return 0;
    }

    Instance copy;
    const auto saved = instance.chunk (chunkID);
    copy.effect->SetChunk (chunkID, saved.data(), (uint32_t) saved.size());
    require (copy.hostValues() == hostAfter, "an accepted chunk round-trips into a new instance");
    require (copy.processorValues (fixture.reader) == processorAfter, "the processor's state follows the chunk into a new instance");
    return 0;
}
