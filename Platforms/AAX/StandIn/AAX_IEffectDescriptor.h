#pragma once

#include "AAX_IComponentDescriptor.h"

// Stand-in for the SDK's effect descriptor: names, category, meters, the
// creation procedure of an instance and the components of one effect. The
// descriptor owns the components it hands out.
class AAX_IEffectDescriptor
{
public:
    virtual ~AAX_IEffectDescriptor() = default;

    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    virtual AAX_Result AddComponent (AAX_IComponentDescriptor* component) = 0;
    virtual AAX_Result AddName (const char* name) = 0;
    virtual AAX_Result AddCategory (uint32_t category) = 0;
    virtual AAX_Result AddMeterDescription (AAX_CTypeID meterID, const char* name) = 0;
    virtual AAX_Result AddProcPtr (void* procedure, AAX_EProcPtrID procID) = 0;
};
