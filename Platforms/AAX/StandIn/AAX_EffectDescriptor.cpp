/*
 * Collects what a plug-in describes of one effect so that it can be read back. A component takes
 * two steps: NewComponentDescriptor creates and keeps it, then AddComponent lists it as part of
 * the effect. Null pointers are refused before anything is stored.
 */
#include "AAX_EffectDescriptor.h"

#include <algorithm>

AAX_IComponentDescriptor* AAX_EffectDescriptor::NewComponentDescriptor()
{
    handedOut.push_back (std::make_unique<AAX_ComponentDescriptor>());
    return handedOut.back().get();
}

AAX_Result AAX_EffectDescriptor::AddComponent (AAX_IComponentDescriptor* component)
{
    // Only a component of this descriptor's own making can be added, once.
    const auto own = std::find_if (handedOut.begin(), handedOut.end(),
                                   [component] (const auto& c) { return c.get() == component; });

    if (component == nullptr || own == handedOut.end())
        return AAX_ERROR_NULL_OBJECT;

    // Adding a listed component again still succeeds but leaves the list as it is.
    if (std::find (components.begin(), components.end(), own->get()) == components.end())
        components.push_back (own->get());

    return AAX_SUCCESS;
}

AAX_Result AAX_EffectDescriptor::AddName (const char* name)
{
    if (name == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    names.emplace_back (name);
    return AAX_SUCCESS;
}

AAX_Result AAX_EffectDescriptor::AddCategory (uint32_t category)
{
    // Categories combine as bits, so further calls extend the set.
    categories |= category;
    return AAX_SUCCESS;
}

AAX_Result AAX_EffectDescriptor::AddMeterDescription (AAX_CTypeID meterID, const char* name)
{
    if (name == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    meters.push_back ({ meterID, name });
    return AAX_SUCCESS;
}

AAX_Result AAX_EffectDescriptor::AddProcPtr (void* procedure, AAX_EProcPtrID procID)
{
    if (procedure == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    // A later procedure under the same identifier replaces the earlier one.
    procedures[procID] = procedure;
    return AAX_SUCCESS;
}

void* AAX_EffectDescriptor::GetProcPtr (AAX_EProcPtrID procID) const
{
    const auto found = procedures.find (procID);
    return found == procedures.end() ? nullptr : found->second;
}
