#pragma once

#include "AAX_IPropertyMap.h"

// Stand-in for the SDK's component descriptor: one processing configuration
// (a pair of main stem formats) of an effect. The descriptor owns its
// property map.
class AAX_IComponentDescriptor
{
public:
    virtual ~AAX_IComponentDescriptor() = default;

    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result AddSideChainIn (AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddMIDINode (AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t channelMask) = 0;
};
