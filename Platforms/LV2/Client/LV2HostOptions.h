#pragma once

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <optional>

// What the plug-in reads of the features and options a host instantiates it
// with. Hosts send numbers in more shapes than the LV2 rules name (one sends
// its block length as an Int of eight bytes), so any readable number is taken.
class LV2HostOptions
{
public:
    static constexpr int defaultBlockLength = 4096;
    static constexpr int largestBlockLength = 1 << 16;

    static const void* findFeature (const LV2_Feature* const* features, const char* uri);

    // The host's largest block (or its nominal one), else the default. The
    // plug-in cuts longer runs into pieces of this length.
    static int readBlockLength (const LV2_Feature* const* features);

    // An option's value as a whole number, if its type and size are readable.
    static std::optional<long long> readInteger (const LV2_Options_Option& option, const LV2_URID_Map& map);
};
