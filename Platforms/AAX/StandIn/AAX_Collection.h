/*
 * Declares a collection that owns the descriptors it hands out and keeps the effects, names and
 * version registered with it. The plug-in writes through the interface's methods, and the host
 * reads through the const getters.
 */
#pragma once

#include "AAX_EffectDescriptor.h"
#include "AAX_ICollection.h"

#include <memory>
#include <string>
#include <vector>

// The host side's collection: what the host makes, hands to
// ACFRegisterPlugin and reads back afterwards.
class AAX_Collection : public AAX_ICollection
{
public:
    // The descriptor is borrowed from handedOut, so an Effect must not outlive its collection.
    struct Effect
    {
        std::string id;
        const AAX_EffectDescriptor* descriptor;
    };

    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect (const char* effectID, AAX_IEffectDescriptor* descriptor) override;
    AAX_Result SetManufacturerName (const char* name) override;
    AAX_Result AddPackageName (const char* name) override;
    AAX_Result SetPackageVersion (uint32_t version) override;

    const std::vector<Effect>& GetEffects() const noexcept { return effects; }
    const std::string& GetManufacturerName() const noexcept { return manufacturerName; }
    const std::vector<std::string>& GetPackageNames() const noexcept { return packageNames; }
    uint32_t GetPackageVersion() const noexcept { return packageVersion; }

private:
    // Held by pointer so that addresses already handed out stay valid when the vector grows.
    // Descriptors never added as effects stay here too.
    std::vector<std::unique_ptr<AAX_EffectDescriptor>> handedOut;
    std::vector<Effect> effects;
    std::string manufacturerName;
    std::vector<std::string> packageNames;
    uint32_t packageVersion = 0;
};
