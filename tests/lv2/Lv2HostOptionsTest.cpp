// The block length as the plug-in reads it from what hosts really send.

#include "LV2HostOptions.h"

#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace
{
    // A host's URI numbering for one test. The map's handle is the object's own address, so it
    // must not be copied or moved after it is built.
    struct Options
    {
        std::map<std::string, LV2_URID> ids;
        LV2_URID_Map map { this, [] (LV2_URID_Map_Handle h, const char* uri)
        {
            auto& known = static_cast<Options*> (h)->ids;
            // Numbers start at 1, since the size is taken before the insertion. Asking again for
            // the same URI returns its first number, which lets the reader's lookups match the
            // keys and types built here.
            return known.emplace (uri, (LV2_URID) known.size() + 1).first->second;
        } };
        LV2_URID id (const char* uri) { return map.map (this, uri); }
    };
}

TEST (LV2HostOptions, ReadsTheBlockLengthInEveryNumericFormAndFallsBackOtherwise)
{
    Options o;
    const int32_t int32 = 256;
    const int64_t int64 = 1024;
    // 2 to the 40th does not fit in 32 bits, and its low 32 bits are all zero. Cutting it to an
    // int before limiting it would give 0, so this value shows that the limit is applied to the
    // full number.
    const int64_t huge = int64_t (1) << 40;
    const int32_t negative = -5;
    const float real = 300.4f;
    const double nan = std::nan ("");
    const auto maxLength = o.id (LV2_BUF_SIZE__maxBlockLength);
    const auto nominal = o.id (LV2_BUF_SIZE__nominalBlockLength);
    const auto intType = o.id (LV2_ATOM__Int), longType = o.id (LV2_ATOM__Long);
    const auto floatType = o.id (LV2_ATOM__Float), doubleType = o.id (LV2_ATOM__Double);
    const auto stringType = o.id (LV2_ATOM__String);

    // Each option holds a pointer to one of the values above, not a copy, so those must outlive
    // the loop. The declared size and type are varied independently of the value: the same 256 is
    // read as an Int of 4 bytes but refused as a string, with 2 bytes, or when addressed to port
    // 3.
    const struct
    {
        const char* name;
        std::vector<LV2_Options_Option> options;
        int expected;
    } cases[] = {
        { "Int of 4 bytes", { { LV2_OPTIONS_INSTANCE, 0, maxLength, 4, intType, &int32 } }, 256 },
        { "Int of 8 bytes", { { LV2_OPTIONS_INSTANCE, 0, maxLength, 8, intType, &int64 } }, 1024 },
        { "Long", { { LV2_OPTIONS_INSTANCE, 0, maxLength, 8, longType, &int64 } }, 1024 },
        { "Float, rounded", { { LV2_OPTIONS_INSTANCE, 0, maxLength, 4, floatType, &real } }, 300 },
        { "Double NaN", { { LV2_OPTIONS_INSTANCE, 0, maxLength, 8, doubleType, &nan } }, LV2HostOptions::defaultBlockLength },
        { "a string", { { LV2_OPTIONS_INSTANCE, 0, maxLength, 4, stringType, &int32 } }, LV2HostOptions::defaultBlockLength },
        { "an Int of 2 bytes", { { LV2_OPTIONS_INSTANCE, 0, maxLength, 2, intType, &int32 } }, LV2HostOptions::defaultBlockLength },
        { "no value", { { LV2_OPTIONS_INSTANCE, 0, maxLength, 4, intType, nullptr } }, LV2HostOptions::defaultBlockLength },
        { "below one", { { LV2_OPTIONS_INSTANCE, 0, maxLength, 4, intType, &negative } }, LV2HostOptions::defaultBlockLength },
        { "beyond any real block", { { LV2_OPTIONS_INSTANCE, 0, maxLength, 8, longType, &huge } }, LV2HostOptions::largestBlockLength },
        { "about another subject", { { LV2_OPTIONS_PORT, 3, maxLength, 4, intType, &int32 } }, LV2HostOptions::defaultBlockLength },
        { "only the nominal length", { { LV2_OPTIONS_INSTANCE, 0, nominal, 4, intType, &int32 } }, 256 },
        { "both, the largest wins", { { LV2_OPTIONS_INSTANCE, 0, nominal, 4, intType, &int32 },
                                      { LV2_OPTIONS_INSTANCE, 0, maxLength, 8, intType, &int64 } }, 1024 },
        { "none", {}, LV2HostOptions::defaultBlockLength },
    };

    for (const auto& c : cases)
    {
        // The table is const, and the list still lacks its end mark, so each case works on a copy.
        auto options = c.options;
        // LV2 ends an option list with a zero key and a null value; without it the reader would
        // run past the vector. It is added before data() is taken, as push_back may move the
        // storage.
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
        const LV2_Feature mapFeature { LV2_URID__map, &o.map };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
        const LV2_Feature* features[] { &mapFeature, &optionsFeature, nullptr };
        EXPECT_EQ (LV2HostOptions::readBlockLength (features), c.expected) << c.name;
    }

    // Without the map no option's type can be told.
    const LV2_Feature optionsOnly { LV2_OPTIONS__options, nullptr };
    const LV2_Feature* noMap[] { &optionsOnly, nullptr };
    EXPECT_EQ (LV2HostOptions::readBlockLength (noMap), LV2HostOptions::defaultBlockLength);
    // A host may pass no feature array at all, which must give the default as well.
    EXPECT_EQ (LV2HostOptions::readBlockLength (nullptr), LV2HostOptions::defaultBlockLength);
}
