/*
 * Declares a recorder for a single component: the plug-in fills it through the interface, and the
 * const getters give the record back. It owns its property map, so the map lives no longer than
 * the descriptor.
 */
#pragma once

#include "AAX_IComponentDescriptor.h"
#include "AAX_PropertyMap.h"

#include <memory>
#include <string>
#include <vector>

// The host side's component descriptor: records the component as described.
class AAX_ComponentDescriptor : public AAX_IComponentDescriptor
{
public:
    struct MIDINode
    {
        AAX_CFieldIndex field;
        AAX_EMIDINodeType type;
        // A copy, because the caller's text may be temporary, as the output node's name in
        // describeComponent is.
        std::string name;
        uint32_t channelMask;
    };

    AAX_IPropertyMap* NewPropertyMap() override;
    AAX_Result AddSideChainIn (AAX_CFieldIndex field) override;
    AAX_Result AddMIDINode (AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t channelMask) override;

    // Null until the plug-in asked for a property map.
    const AAX_PropertyMap* GetPropertyMap() const noexcept { return propertyMap.get(); }
    const std::vector<AAX_CFieldIndex>& GetSideChainInputs() const noexcept { return sideChainInputs; }
    const std::vector<MIDINode>& GetMIDINodes() const noexcept { return midiNodes; }

private:
    // One map per component, made on request rather than in advance.
    std::unique_ptr<AAX_PropertyMap> propertyMap;
    std::vector<AAX_CFieldIndex> sideChainInputs;
    std::vector<MIDINode> midiNodes;
};
