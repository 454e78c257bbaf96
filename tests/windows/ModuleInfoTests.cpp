// The bundle's Contents/Resources/moduleinfo.json, which a host reads instead
// of loading the module, against what the module's own factory reports once
// loaded: every field a host takes from the file must agree.
#include "Vst3BundleUnderTest.h"
#include "Vst3Module.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>

#include <string>

using namespace Steinberg;

namespace
{
    // A relative bundle path is resolved against the working directory. A missing or malformed
    // file parses to a void value instead of throwing, which SetUp catches with isObject().
    juce::var readModuleInfo()
    {
        const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (vst3BundleUnderTest().c_str()));
        return juce::JSON::parse (bundle.getChildFile ("Contents/Resources/moduleinfo.json"));
    }

    juce::String cidText (const TUID cid)
    {
        // Room for 32 hex digits and the terminating zero.
        char8 text[33] {};
        FUID::fromTUID (cid).toString (text);
        return text;
    }

    // Anything that is not an array gives an empty list, so a class without sub categories matches
    // whether the file holds an empty array or leaves the entry out.
    juce::StringArray listOf (const juce::var& array)
    {
        juce::StringArray items;
        if (const auto* values = array.getArray())
            for (const auto& value : *values)
                items.add (value.toString());
        return items;
    }

    // A missing name, or an object that is not one, gives a void value, so lookups can be chained
    // without checks. As text it reads as an empty string, which equals an empty field from the
    // factory.
    juce::var property (const juce::var& object, const char* name)
    {
        return object.getProperty (juce::Identifier (name), {});
    }

    // Members are destroyed in reverse order, so the factory reference is released before the
    // module that holds its code goes. A fatal failure in SetUp keeps the test body from running,
    // so the tests use factory and info unchecked.
    struct ModuleInfo : public ::testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (module.isEntered()) << module.getError();
            factory = owned (module.getFactory());
            ASSERT_TRUE (factory);
            ASSERT_TRUE (info.isObject()) << "no readable moduleinfo.json in " << vst3BundleUnderTest();
        }

        Vst3Module module { vst3BundleUnderTest() };
        IPtr<IPluginFactory> factory;
        juce::var info = readModuleInfo();
    };
}

TEST_F (ModuleInfo, FactoryInfoIsTheFactorysOwn)
{
    PFactoryInfo factoryInfo {};
    ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), kResultOk);

    const auto fileInfo = property (info, "Factory Info");
    EXPECT_EQ (property (fileInfo, "Vendor").toString(), juce::String (factoryInfo.vendor));
    EXPECT_EQ (property (fileInfo, "URL").toString(), juce::String (factoryInfo.url));
    EXPECT_EQ (property (fileInfo, "E-Mail").toString(), juce::String (factoryInfo.email));

    const auto flags = property (fileInfo, "Flags");
    const std::pair<const char*, int32> flagNames[] = {
        { "Unicode", PFactoryInfo::kUnicode },
        { "Classes Discardable", PFactoryInfo::kClassesDiscardable },
        { "Component Non Discardable", PFactoryInfo::kComponentNonDiscardable },
    };
    for (const auto& [name, bit] : flagNames)
    {
        // The type is checked first because a missing flag would convert to false and pass for a
        // cleared bit.
        ASSERT_TRUE (property (flags, name).isBool()) << name;
        EXPECT_EQ ((bool) property (flags, name), (factoryInfo.flags & bit) != 0) << name;
    }
}

TEST_F (ModuleInfo, ListsEveryClassAsTheFactoryDescribesIt)
{
    // Asks the factory for its second interface, which adds the vendor, version, sub categories
    // and flags that PClassInfo lacks; null if unsupported.
    FUnknownPtr<IPluginFactory2> factory2 (factory);
    ASSERT_TRUE (factory2);

    const auto* classes = property (info, "Classes").getArray();
    ASSERT_NE (classes, nullptr);
    // Equal counts, together with the lookup of each factory class below, leave no room for an
    // extra entry in the file as long as the ids are distinct.
    ASSERT_EQ (classes->size(), factory->countClasses());

    for (int32 index = 0; index < factory->countClasses(); ++index)
    {
        PClassInfo2 classInfo {};
        ASSERT_EQ (factory2->getClassInfo2 (index, &classInfo), kResultOk);
        const auto cid = cidText (classInfo.cid);
        SCOPED_TRACE (cid.toStdString());

        const juce::var* entry = nullptr;
        // Matching by id lets the file list its classes in a different order from the factory. The
        // pointer stays good because the array belongs to info, which outlives the loop.
        for (const auto& candidate : *classes)
            if (property (candidate, "CID").toString() == cid)
                entry = &candidate;
        ASSERT_NE (entry, nullptr) << "moduleinfo.json has no class " << cid;

        EXPECT_EQ (property (*entry, "Category").toString(), juce::String (classInfo.category));
        EXPECT_EQ (property (*entry, "Name").toString(), juce::String (classInfo.name));
        EXPECT_EQ (property (*entry, "Vendor").toString(), juce::String (classInfo.vendor));
        EXPECT_EQ (property (*entry, "Version").toString(), juce::String (classInfo.version));
        EXPECT_EQ (property (*entry, "SDKVersion").toString(), juce::String (classInfo.sdkVersion));
        // The factory packs these into one string: "Fx|Dynamics" becomes the two items Fx and
        // Dynamics. The comparison is ordered, so the file must keep the same sequence.
        EXPECT_EQ (listOf (property (*entry, "Sub Categories")),
                   juce::StringArray::fromTokens (classInfo.subCategories, "|", {}));
        // Widening both sides to 64 bits keeps the unsigned flags from turning negative when the
        // top bit is set.
        EXPECT_EQ ((int64) property (*entry, "Class Flags"), (int64) classInfo.classFlags);
        EXPECT_EQ ((int64) property (*entry, "Cardinality"), (int64) classInfo.cardinality);
    }
}

TEST_F (ModuleInfo, NamesTheModuleAndItsVersion)
{
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (vst3BundleUnderTest().c_str()));
    // Only the last extension is dropped: a bundle called Example.vst3 must be named Example in
    // the file.
    EXPECT_EQ (property (info, "Name").toString(), bundle.getFileNameWithoutExtension());

    PClassInfo2 component {};
    FUnknownPtr<IPluginFactory2> factory2 (factory);
    ASSERT_TRUE (factory2);
    // The module's version is held against the class at index 0 alone.
    ASSERT_EQ (factory2->getClassInfo2 (0, &component), kResultOk);
    EXPECT_EQ (property (info, "Version").toString(), juce::String (component.version));
}
