#pragma once

// A stand-in for the types of Avid's AAX SDK library, written for this
// project so that the AAX deliverable builds, loads and is tested on a machine
// without the SDK. It is not the SDK and not compatible with it: it covers
// only what the plug-in's description, instances and state chunks touch, with
// numbering of its own, except where a value is part of the host contract
// (AAX_ERROR_NULL_OBJECT, the Dynamics category).

#include <cstdint>

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;
using AAX_CPropertyValue = int32_t;
using AAX_CFieldIndex = int32_t;
using AAX_CParamID = const char*;

enum AAX_EError : AAX_Result
{
    AAX_SUCCESS = 0,
    AAX_ERROR_NULL_OBJECT = -20004,

    // The stand-in's own codes.
    AAX_ERROR_NULL_ARGUMENT       = -29001,
    AAX_ERROR_INVALID_PARAMETER_ID = -29002,
    AAX_ERROR_INVALID_CHUNK_ID    = -29003,
    AAX_ERROR_INVALID_CHUNK_INDEX = -29004,
    AAX_ERROR_CHUNK_TOO_SMALL     = -29005,
    AAX_ERROR_UNIMPLEMENTED       = -29006,
    AAX_ERROR_MODULE_IN_USE       = -29007,
    AAX_ERROR_NOT_INITIALIZED     = -29008
};

// Four characters packed into 32 bits, the first in the most significant byte.
constexpr AAX_CTypeID AAX_MakeFourCC (const char (&text)[5]) noexcept
{
    return (AAX_CTypeID (uint8_t (text[0])) << 24) | (AAX_CTypeID (uint8_t (text[1])) << 16)
         | (AAX_CTypeID (uint8_t (text[2])) << 8) | AAX_CTypeID (uint8_t (text[3]));
}

// Version of the SDK the stand-in takes the place of, 2.9.0: major, minor and
// patch in 16-bit fields from the top down.
constexpr uint64_t AAX_StandInSDKVersion = (uint64_t (2) << 32) | (uint64_t (9) << 16) | uint64_t (0);

enum AAX_EPlugInCategory : uint32_t
{
    AAX_ePlugInCategory_Dynamics = 2
};

enum AAX_EProperty : int32_t
{
    AAX_eProperty_ManufacturerID = 1,
    AAX_eProperty_ProductID,
    AAX_eProperty_PlugInID_Native,
    AAX_eProperty_PlugInID_AudioSuite,
    AAX_eProperty_CanBypass,
    AAX_eProperty_InputStemFormat,
    AAX_eProperty_OutputStemFormat,
    AAX_eProperty_UsesClientGUI,
    AAX_eProperty_Constraint_MultiMonoSupport,
    AAX_eProperty_ObservesTransportState,
    AAX_eProperty_SupportsSideChainInput
};

// Channel layouts of a stem, in the order JUCE lists its AAX layouts.
enum AAX_EStemFormat : int32_t
{
    AAX_eStemFormat_None = 0,
    AAX_eStemFormat_Mono,
    AAX_eStemFormat_Stereo,
    AAX_eStemFormat_LCR,
    AAX_eStemFormat_LCRS,
    AAX_eStemFormat_Quad,
    AAX_eStemFormat_5_0,
    AAX_eStemFormat_5_1,
    AAX_eStemFormat_6_0,
    AAX_eStemFormat_6_1,
    AAX_eStemFormat_7_0_DTS,
    AAX_eStemFormat_7_1_DTS,
    AAX_eStemFormat_7_0_SDDS,
    AAX_eStemFormat_7_1_SDDS,
    AAX_eStemFormat_7_0_2,
    AAX_eStemFormat_7_1_2,
    AAX_eStemFormat_Ambi_1_ACN,
    AAX_eStemFormat_Ambi_2_ACN,
    AAX_eStemFormat_Ambi_3_ACN
};

enum AAX_EMIDINodeType : int32_t
{
    AAX_eMIDINodeType_LocalInput = 1,
    AAX_eMIDINodeType_LocalOutput
};

enum AAX_EProcPtrID : int32_t
{
    AAX_eProcPtrID_Create_EffectParameters = 1
};

enum AAX_EParameterType : int32_t
{
    AAX_eParameterType_Discrete = 0,
    AAX_eParameterType_Continuous
};

enum AAX_ETaperType : int32_t
{
    AAX_eTaper_Linear = 0
};

enum AAX_EDisplayType : int32_t
{
    AAX_eDisplay_Number = 0
};

enum AAX_EParameterOrientation : int32_t
{
    AAX_eParameterOrientation_Default = 0,
    AAX_eParameterOrientation_Inverted
};

// The chunk the library itself keeps: every parameter's normalised value.
constexpr AAX_CTypeID AAX_ControlsChunkID = AAX_MakeFourCC ("ctrl");
constexpr const char* AAX_ControlsChunkName = "Complete Controls State";
