#pragma once

#include "AAX_EffectParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>
#include <vector>

// One AAX instance of the plug-in: the processor made by the plug-in's entry
// function, its parameters as AAX parameters, and its state as the juce
// chunk beside the library's controls chunk.
class AAXEffectInstance final : public AAX_EffectParameters,
                                private juce::AudioProcessorListener
{
public:
    static constexpr AAX_CTypeID juceChunkID = AAX_MakeFourCC ("juce");
    static constexpr const char* masterBypassID = "MasterBypassID";
    static constexpr const char* masterBypassName = "Master Bypass";

    AAXEffectInstance();
    ~AAXEffectInstance() override;

    // The creation procedure the effect descriptor carries.
    static AAX_IEffectParameters* create();

    // A processor as the plug-in's entry function makes it for AAX.
    static std::unique_ptr<juce::AudioProcessor> createProcessor();

    // Parameters with a meter category are meters in AAX, not parameters.
    static bool isMeter (const juce::AudioProcessorParameter& parameter);

    AAX_Result GetParameterValueString (AAX_CParamID parameterID, double value, int32_t maxLength, std::string* text) const override;

    AAX_Result GetNumberOfChunks (int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex (int32_t index, AAX_CTypeID* chunkID) const override;
    AAX_Result GetChunkName (AAX_CTypeID chunkID, std::string* name) const override;
    AAX_Result GetChunkSize (AAX_CTypeID chunkID, uint32_t* size) const override;
    AAX_Result GetChunk (AAX_CTypeID chunkID, void* data, uint32_t capacity, uint32_t* size) const override;
    AAX_Result SetChunk (AAX_CTypeID chunkID, const void* data, uint32_t size) override;

private:
    struct BoundParameter
    {
        std::string id;
        juce::AudioProcessorParameter* parameter;
    };

    AAX_Result EffectInit() override;
    void UpdateParameterNormalizedValue (AAX_CParamID parameterID, double value) override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void addParameters();
    const BoundParameter* findBound (AAX_CParamID parameterID) const;
    juce::MemoryBlock getProcessorState() const;

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<juce::AudioParameterBool> ownedBypass; // only when the processor names no bypass
    juce::AudioProcessorParameter* bypassParameter = nullptr;
    std::vector<BoundParameter> bound;              // AAX order: the processor's, then an owned bypass
    std::vector<std::string> idsByProcessorIndex;   // empty for meters

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AAXEffectInstance)
};
