#pragma once

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

// What every host is promised about the parameters, in the order hosts number
// them: the identifiers that saved projects and automation refer to, the
// names shown, the ranges in the parameters' own units with the skew of the
// host's 0 to 1 position, and the defaults. Written out here rather than read
// from the plug-in's parameter table, so that a change there which would
// break what hosts saved fails each format's test; each of them maps these
// rows onto what its format shows.
namespace HostContract
{
    enum class Kind { number, toggle, choice };

    struct Parameter
    {
        const char* id;
        const char* name;
        Kind kind;
        double minimum, maximum, skew, defaultValue; // a toggle runs from 0 to 1, a choice over its items' indices
        const char* suffix = "";                     // numbers: what the value text shows after the number
        std::array<const char*, 2> choices {};       // choices: the items in index order
    };

    inline constexpr std::array<Parameter, 7> parameters {{
        { "threshold",  "Threshold",   Kind::number,  -80.0,   -10.0, 1.0,   -38.0, " dB" },
        { "frequency",  "Frequency",   Kind::number, 1000.0, 20000.0, 0.3, 12000.0, " Hz" },
        { "attack",     "Attack",      Kind::number,    0.1,   100.0, 0.3,     1.0, " ms" },
        { "release",    "Release",     Kind::number,    1.0,  1000.0, 0.3,    50.0, " ms" },
        { "ratio",      "Ratio",       Kind::number,    1.0,    50.0, 1.0,     8.0, ":1"  },
        { "bypass",     "Bypass",      Kind::toggle,    0.0,     1.0, 1.0,     0.0 },
        { "filterMode", "Filter Mode", Kind::choice,    0.0,     1.0, 1.0,     0.0, "", { "Bandpass", "Highpass" } },
    }};

    inline const Parameter& parameter (std::string_view id)
    {
        for (const auto& p : parameters)
            if (id == p.id)
                return p;

        throw std::out_of_range ("no parameter " + std::string (id));
    }

    // The parameter's index in every host.
    inline int indexOf (std::string_view id) { return (int) (&parameter (id) - parameters.data()); }

    // The host's 0 to 1 position of a value in the parameter's own units.
    inline double position (const Parameter& p, double value)
    {
        return std::pow ((value - p.minimum) / (p.maximum - p.minimum), p.skew);
    }

    inline double position (std::string_view id, double value) { return position (parameter (id), value); }

    inline double defaultPosition (const Parameter& p) { return position (p, p.defaultValue); }
}
