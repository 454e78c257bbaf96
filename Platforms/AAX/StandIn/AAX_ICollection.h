#pragma once

#include "AAX_IEffectDescriptor.h"

// Stand-in for the SDK's collection: everything a plug-in module describes of
// itself. The host side makes it and hands it to ACFRegisterPlugin; it owns
// the effect descriptors it hands out and may hand out none.
class AAX_ICollection
{
public:
    virtual ~AAX_ICollection() = default;

    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX_Result AddEffect (const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;
    virtual AAX_Result SetManufacturerName (const char* name) = 0;
    virtual AAX_Result AddPackageName (const char* name) = 0;
    virtual AAX_Result SetPackageVersion (uint32_t version) = 0;
};
