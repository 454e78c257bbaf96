/*
 * Finds the block length a host names in the feature list it passes at instantiation.
 * readBlockLength takes the URID map and the options array from that list through findFeature,
 * looks up the maximum length and then the nominal one, and has readInteger decode each matching
 * entry by its mapped type and its size. Where either feature is missing or no entry yields a
 * positive number, the default stands.
 */
#include "LV2HostOptions.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <cmath>
#include <cstdint>
#include <cstring>

const void* LV2HostOptions::findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if ((*f)->URI != nullptr && std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;

    return nullptr;
}

std::optional<long long> LV2HostOptions::readInteger (const LV2_Options_Option& option, const LV2_URID_Map& map)
{
    if (option.value == nullptr)
        return {};

    const auto type = option.type;
    const auto size = option.size;
    const auto isType = [&] (const char* uri) { return type == map.map (map.handle, uri); };

    // Copied out, as a host's option value need not be aligned.
    const auto read = [&] (auto zero) { std::memcpy (&zero, option.value, sizeof (zero)); return zero; };

    if ((isType (LV2_ATOM__Int) || isType (LV2_ATOM__Long)) && size == sizeof (int32_t))
        return read (int32_t {});

    if ((isType (LV2_ATOM__Int) || isType (LV2_ATOM__Long)) && size == sizeof (int64_t))
        return (long long) read (int64_t {});

    const auto fromReal = [] (double v) -> std::optional<long long>
    {
        // The bound comes before the rounding, as lround returns a long, which has 32 bits on some
        // platforms, and a value outside its range has no defined result. 512.4 becomes 512;
        // 200000.0 is over 131072 and counts as unreadable.
        if (! std::isfinite (v) || std::abs (v) > (double) largestBlockLength * 2)
            return {};
        return (long long) std::lround (v);
    };

    if (isType (LV2_ATOM__Float) && size == sizeof (float))
        return fromReal (read (float {}));

    if (isType (LV2_ATOM__Double) && size == sizeof (double))
        return fromReal (read (double {}));

    return {};
}

int LV2HostOptions::readBlockLength (const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options));

    if (map == nullptr || options == nullptr)
        return defaultBlockLength;

    const auto lookUp = [&] (const char* uri) -> std::optional<long long>
    {
        const auto key = map->map (map->handle, uri);

        // The array ends at key 0. An entry that cannot be read or is not positive does not end
        // the search, so a later one may still answer.
        for (auto* o = options; o->key != 0; ++o)
            if (o->key == key && o->subject == 0)
                if (auto value = readInteger (*o, *map); value && *value > 0)
                    return value;

        return {};
    };

    auto length = lookUp (LV2_BUF_SIZE__maxBlockLength);
    if (! length)
        length = lookUp (LV2_BUF_SIZE__nominalBlockLength);

    // The cap comes before the cast: an integer option of 200000 gives 65536.
    return length ? (int) std::min<long long> (*length, largestBlockLength) : defaultBlockLength;
}
