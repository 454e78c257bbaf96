/*
 * Stores a component's property map, side-chain fields and MIDI nodes as they are described.
 */
#include "AAX_ComponentDescriptor.h"

AAX_IPropertyMap* AAX_ComponentDescriptor::NewPropertyMap()
{
    // A second call destroys the earlier map, so pointers to it no longer hold.
    propertyMap = std::make_unique<AAX_PropertyMap>();
    return propertyMap.get();
}

AAX_Result AAX_ComponentDescriptor::AddSideChainIn (AAX_CFieldIndex field)
{
    sideChainInputs.push_back (field);
    return AAX_SUCCESS;
}

AAX_Result AAX_ComponentDescriptor::AddMIDINode (AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t channelMask)
{
    if (name == nullptr)
        return AAX_ERROR_NULL_ARGUMENT;

    midiNodes.push_back ({ field, type, name, channelMask });
    return AAX_SUCCESS;
}
