/*
 * Records what the plug-in describes. Descriptors are made and kept here, and an effect can be
 * added only with a descriptor that came from this same collection.
 */
#include "AAX_Collection.h"

#include <algorithm>

AAX_IEffectDescriptor* AAX_Collection::NewDescriptor()
{
    handedOut.push_back (std::make_unique<AAX_EffectDescriptor>());
    return handedOut.back().get();
}

AAX_Result AAX_Collection::AddEffect (const char* effectID, AAX_IEffectDescriptor* descriptor)
{
    if (effectID == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    // Matching by address turns away null and another collection's descriptors.
    const auto own = std::find_if (handedOut.begin(), handedOut.end(),
                                   [descriptor] (const auto& d) { return d.get() == descriptor; });

    if (descriptor == nullptr || own == handedOut.end())
        return AAX_ERROR_NULL_OBJECT;

    // Repeated IDs are not checked for; each call adds another entry.
    effects.push_back ({ effectID, own->get() });
    return AAX_SUCCESS;
}

AAX_Result AAX_Collection::SetManufacturerName (const char* name)
{
    if (name == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    manufacturerName = name;
    return AAX_SUCCESS;
}

AAX_Result AAX_Collection::AddPackageName (const char* name)
{
    if (name == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    // Names accumulate in call order, whereas a second manufacturer name replaces the first.
    packageNames.emplace_back (name);
    return AAX_SUCCESS;
}

AAX_Result AAX_Collection::SetPackageVersion (uint32_t version)
{
    packageVersion = version;
    return AAX_SUCCESS;
}
