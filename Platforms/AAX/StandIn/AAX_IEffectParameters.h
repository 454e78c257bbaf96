#pragma once

#include "AAX_IController.h"
#include "AAX_ParameterDescription.h"

// Stand-in for the SDK's effect parameters interface: one effect instance as
// the host drives it. The host creates it through the procedure registered
// under AAX_eProcPtrID_Create_EffectParameters and deletes it after
// Uninitialize.
class AAX_IEffectParameters
{
public:
    virtual ~AAX_IEffectParameters() = default;

    virtual AAX_Result Initialize (AAX_IController* controller) = 0;
    virtual AAX_Result Uninitialize() = 0;

    virtual AAX_Result GetNumberOfParameters (int32_t* count) const = 0;
    virtual AAX_Result GetParameterDescription (int32_t index, const AAX_ParameterDescription** description) const = 0;
    virtual AAX_Result GetParameterNormalizedValue (AAX_CParamID parameterID, double* value) const = 0;
    virtual AAX_Result SetParameterNormalizedValue (AAX_CParamID parameterID, double value) = 0;
    virtual AAX_Result GetParameterValueString (AAX_CParamID parameterID, double value, int32_t maxLength, std::string* text) const = 0;

    virtual AAX_Result GetNumberOfChunks (int32_t* count) const = 0;
    virtual AAX_Result GetChunkIDFromIndex (int32_t index, AAX_CTypeID* chunkID) const = 0;
    virtual AAX_Result GetChunkName (AAX_CTypeID chunkID, std::string* name) const = 0;
    virtual AAX_Result GetChunkSize (AAX_CTypeID chunkID, uint32_t* size) const = 0;

    // Fails with AAX_ERROR_CHUNK_TOO_SMALL, writing nothing, when the chunk has
    // grown beyond capacity since GetChunkSize; the host asks again.
    virtual AAX_Result GetChunk (AAX_CTypeID chunkID, void* data, uint32_t capacity, uint32_t* size) const = 0;
    virtual AAX_Result SetChunk (AAX_CTypeID chunkID, const void* data, uint32_t size) = 0;
};

using AAX_CreateEffectParametersProc = AAX_IEffectParameters* (*)();
