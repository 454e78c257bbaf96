#pragma once

#include "AAX_ComponentDescriptor.h"
#include "AAX_IEffectDescriptor.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The host side's effect descriptor: records the effect as described. It owns
// every component it handed out; only those passed to AddComponent count.
class AAX_EffectDescriptor : public AAX_IEffectDescriptor
{
public:
    struct Meter
    {
        AAX_CTypeID id;
        std::string name;
    };

    AAX_IComponentDescriptor* NewComponentDescriptor() override;
    AAX_Result AddComponent (AAX_IComponentDescriptor* component) override;
    AAX_Result AddName (const char* name) override;
    AAX_Result AddCategory (uint32_t category) override;
    AAX_Result AddMeterDescription (AAX_CTypeID meterID, const char* name) override;
    AAX_Result AddProcPtr (void* procedure, AAX_EProcPtrID procID) override;

    const std::vector<const AAX_ComponentDescriptor*>& GetComponents() const noexcept { return components; }
    const std::vector<std::string>& GetNames() const noexcept { return names; }
    uint32_t GetCategories() const noexcept { return categories; }
    const std::vector<Meter>& GetMeters() const noexcept { return meters; }

    // Null when the plug-in registered no procedure of that kind.
    void* GetProcPtr (AAX_EProcPtrID procID) const;

private:
    std::vector<std::unique_ptr<AAX_ComponentDescriptor>> handedOut;
    std::vector<const AAX_ComponentDescriptor*> components;
    std::vector<std::string> names;
    uint32_t categories = 0;
    std::vector<Meter> meters;
    std::map<AAX_EProcPtrID, void*> procedures;
};
