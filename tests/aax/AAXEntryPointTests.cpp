/*
 * Calls the loaded module's entry points directly, in the place of a host, and checks both the
 * returned codes and what ends up in the collection. The first test follows one full session:
 * startup, registration, creating and releasing an instance, shutdown. The others cover null
 * arguments, entry points that offer nothing, a host that refuses a descriptor, and registering
 * twice.
 */
#include "AAXTestHost.h"

namespace
{
    // A host that has no effect descriptor to give.
    class RefusingCollection final : public AAX_Collection
    {
    public:
        // Returning null makes registration fail at the point where it asks the host for a
        // descriptor.
        AAX_IEffectDescriptor* NewDescriptor() override { return nullptr; }
    };
}

TEST (AAXEntryPoints, AHostWalksThemFromStartupToUnload)
{
    auto& module = loadedAAXModule();
    ASSERT_EQ (module.startup (nullptr), AAX_SUCCESS);

    uint64_t version = 0;
    EXPECT_EQ (module.getSDKVersion (&version), AAX_SUCCESS);
    // The major number sits above bit 32 and the minor number above bit 16, so 2 and 9 with a zero
    // in the low 16 bits give 2.9.0.
    EXPECT_EQ (version, (uint64_t (2) << 32) | (uint64_t (9) << 16)) << "2.9.0";

    AAX_Collection collection;
    ASSERT_EQ (module.registerPlugin (nullptr, &collection), AAX_SUCCESS);
    ASSERT_EQ (collection.GetEffects().size(), 1u);
    EXPECT_EQ (module.canUnloadNow (nullptr), AAX_SUCCESS) << "describing leaves no instance behind";

    // The descriptor hands out an untyped procedure pointer, which must be cast back to the
    // creation signature before it can be called.
    auto create = reinterpret_cast<AAX_CreateEffectParametersProc> (
        collection.GetEffects().front().descriptor->GetProcPtr (AAX_eProcPtrID_Create_EffectParameters));
    ASSERT_NE (create, nullptr);

    AAX_Controller controller;
    std::unique_ptr<AAX_IEffectParameters> instance (create());
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ (instance->Initialize (&controller), AAX_SUCCESS);
    // One live instance is enough to turn the earlier success into an in-use error.
    EXPECT_EQ (module.canUnloadNow (nullptr), AAX_ERROR_MODULE_IN_USE);

    EXPECT_EQ (instance->Uninitialize(), AAX_SUCCESS);
    // The instance has to be gone before the unload query below, since a live one keeps the module
    // in use.
    instance.reset();
    EXPECT_EQ (module.shutdown (nullptr), AAX_SUCCESS);
    EXPECT_EQ (module.canUnloadNow (nullptr), AAX_SUCCESS);
}

TEST (AAXEntryPoints, AnswerMissingOrUnofferedThingsWithErrors)
{
    auto& module = loadedAAXModule();

    EXPECT_EQ (module.getSDKVersion (nullptr), AAX_ERROR_NULL_ARGUMENT);
    EXPECT_EQ (module.registerPlugin (nullptr, nullptr), AAX_ERROR_NULL_OBJECT);

    // The pointer starts as a non-null address, so finding null afterwards proves that the call
    // cleared it.
    void* result = &module;
    EXPECT_EQ (module.registerComponent (nullptr, 0, &result), AAX_ERROR_UNIMPLEMENTED);
    EXPECT_EQ (result, nullptr);

    // Set again because the previous call left it null, which would make the next check pass by
    // itself.
    result = &module;
    EXPECT_EQ (module.getClassFactory (nullptr, "com.ORVANEAUDIO.TAMSEL", &result), AAX_ERROR_UNIMPLEMENTED);
    EXPECT_EQ (result, nullptr);
}

TEST (AAXEntryPoints, AHostWithoutAnEffectDescriptorGetsNullObjectAndNoEffect)
{
    auto& module = loadedAAXModule();
    RefusingCollection collection;

    EXPECT_EQ (module.registerPlugin (nullptr, &collection), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, -20004);
    // A refused registration must leave nothing half written: no effect, no names and a version
    // still at zero.
    EXPECT_TRUE (collection.GetEffects().empty());
    EXPECT_TRUE (collection.GetManufacturerName().empty());
    EXPECT_TRUE (collection.GetPackageNames().empty());
    EXPECT_EQ (collection.GetPackageVersion(), 0u);
}

TEST (AAXEntryPoints, DescribingTwiceGivesTheSameDescription)
{
    auto& module = loadedAAXModule();
    // Two fresh collections are filled by the same module, so anything the first registration left
    // behind and the second picked up would show as a difference.
    AAX_Collection first, second;

    ASSERT_EQ (module.registerPlugin (nullptr, &first), AAX_SUCCESS);
    ASSERT_EQ (module.registerPlugin (nullptr, &second), AAX_SUCCESS);
    ASSERT_EQ (first.GetEffects().size(), second.GetEffects().size());
    EXPECT_EQ (first.GetEffects().front().id, second.GetEffects().front().id);

    const auto& a = first.GetEffects().front().descriptor->GetComponents();
    const auto& b = second.GetEffects().front().descriptor->GetComponents();
    ASSERT_EQ (a.size(), b.size());

    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ (a[i]->GetPropertyMap()->GetProperties(), b[i]->GetPropertyMap()->GetProperties()) << "component " << i;
}
