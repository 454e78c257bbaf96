#pragma once

#include "AAXModule.h"
#include "AAX_Collection.h"
#include "AAX_Controller.h"
#include "AAX_IEffectParameters.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The built AAX module, loaded once per test process and kept until exit.
inline AAXModule& loadedAAXModule()
{
    static AAXModule module (TAMSEL_AAX_MODULE_PATH);
    return module;
}

// A host that has started the module and read its description into a
// collection of its own.
class AAXTestHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (module.startup (nullptr), AAX_SUCCESS);
        ASSERT_EQ (module.registerPlugin (nullptr, &collection), AAX_SUCCESS);
        ASSERT_EQ (collection.GetEffects().size(), 1u);
    }

    void TearDown() override
    {
        EXPECT_EQ (module.shutdown (nullptr), AAX_SUCCESS);
    }

    const AAX_EffectDescriptor& effect() const { return *collection.GetEffects().front().descriptor; }

    // An instance made through the descriptor's creation procedure and
    // initialised with the given controller, which must outlive it.
    std::unique_ptr<AAX_IEffectParameters> createInstance (AAX_Controller& controller) const
    {
        auto create = reinterpret_cast<AAX_CreateEffectParametersProc> (effect().GetProcPtr (AAX_eProcPtrID_Create_EffectParameters));

        if (create == nullptr)
            return {};

        std::unique_ptr<AAX_IEffectParameters> instance (create());

        if (instance != nullptr && instance->Initialize (&controller) != AAX_SUCCESS)
            return {};

        return instance;
    }

    static std::vector<uint8_t> readChunk (const AAX_IEffectParameters& instance, AAX_CTypeID chunkID)
    {
        uint32_t size = 0;

        if (instance.GetChunkSize (chunkID, &size) != AAX_SUCCESS)
            return {};

        std::vector<uint8_t> data (size);
        uint32_t written = 0;

        if (instance.GetChunk (chunkID, data.data(), size, &written) != AAX_SUCCESS)
            return {};

        data.resize (written);
        return data;
    }

    AAXModule& module = loadedAAXModule();
    AAX_Collection collection;
};
