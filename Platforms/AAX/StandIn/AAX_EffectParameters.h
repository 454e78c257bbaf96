#pragma once

#include "AAX_IEffectParameters.h"

#include <atomic>
#include <memory>
#include <vector>

// The library's base for an effect instance: it keeps the parameter list and
// each parameter's normalised value, and the controls chunk. A format client
// derives from it, adds its parameters in EffectInit and adds chunks of its
// own beside the controls chunk, which is always index 0.
class AAX_EffectParameters : public AAX_IEffectParameters
{
public:
    AAX_EffectParameters();
    ~AAX_EffectParameters() override;

    AAX_Result Initialize (AAX_IController* controller) override;
    AAX_Result Uninitialize() override;

    AAX_Result GetNumberOfParameters (int32_t* count) const override;
    AAX_Result GetParameterDescription (int32_t index, const AAX_ParameterDescription** description) const override;
    AAX_Result GetParameterNormalizedValue (AAX_CParamID parameterID, double* value) const override;
    AAX_Result SetParameterNormalizedValue (AAX_CParamID parameterID, double value) override;
    AAX_Result GetParameterValueString (AAX_CParamID parameterID, double value, int32_t maxLength, std::string* text) const override;

    AAX_Result GetNumberOfChunks (int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex (int32_t index, AAX_CTypeID* chunkID) const override;
    AAX_Result GetChunkName (AAX_CTypeID chunkID, std::string* name) const override;
    AAX_Result GetChunkSize (AAX_CTypeID chunkID, uint32_t* size) const override;
    AAX_Result GetChunk (AAX_CTypeID chunkID, void* data, uint32_t capacity, uint32_t* size) const override;
    AAX_Result SetChunk (AAX_CTypeID chunkID, const void* data, uint32_t size) override;

    // Instances of any effect in this module that are alive: the module may
    // only be unloaded at zero.
    static int32_t GetNumberOfLiveInstances() noexcept;

protected:
    virtual AAX_Result EffectInit() = 0;

    // The host moved a parameter (automation, a control surface, the controls
    // chunk); the value is already stored.
    virtual void UpdateParameterNormalizedValue (AAX_CParamID parameterID, double value) = 0;

    void AddParameter (const AAX_ParameterDescription& description);

    // The plug-in moved a parameter itself: store it and tell the host.
    AAX_Result PostParameterValue (AAX_CParamID parameterID, double value);

    AAX_IController* Controller() const noexcept { return controller; }

private:
    struct Parameter
    {
        AAX_ParameterDescription description;
        std::atomic<double> value;
    };

    // A move by the host and one by the plug-in store alike and differ only in
    // whom they tell: the parameter and the clamped value it now holds, or no
    // parameter, and the result to give, when nothing was stored.
    struct StoredValue
    {
        AAX_Result result;
        const Parameter* parameter;
        double value;
    };

    Parameter* findParameter (AAX_CParamID parameterID) const;
    StoredValue storeValue (AAX_CParamID parameterID, double value);
    std::string writeControls() const;

    std::vector<std::unique_ptr<Parameter>> parameters;
    AAX_IController* controller = nullptr;

    static std::atomic<int32_t> liveInstances;
};
