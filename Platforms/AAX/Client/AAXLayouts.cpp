/*
 * Holds the one table that pairs AAX stem formats with JUCE channel sets, and derives positions
 * and plug-in IDs from it. indexOf searches the table, and getPluginID turns the positions it
 * finds into characters.
 */
#include "AAXLayouts.h"

#include <algorithm>
#include <string_view>

const std::vector<AAXLayouts::Layout>& AAXLayouts::getAll()
{
    using Set = juce::AudioChannelSet;

    // Built once, on the first call. The order is part of every plug-in ID: a set inserted in the
    // middle would change the IDs of all sets after it.
    static const std::vector<Layout> layouts {
        { AAX_eStemFormat_None,       Set::disabled() },
        { AAX_eStemFormat_Mono,       Set::mono() },
        { AAX_eStemFormat_Stereo,     Set::stereo() },
        { AAX_eStemFormat_LCR,        Set::createLCR() },
        { AAX_eStemFormat_LCRS,       Set::createLCRS() },
        { AAX_eStemFormat_Quad,       Set::quadraphonic() },
        { AAX_eStemFormat_5_0,        Set::create5point0() },
        { AAX_eStemFormat_5_1,        Set::create5point1() },
        { AAX_eStemFormat_6_0,        Set::create6point0() },
        { AAX_eStemFormat_6_1,        Set::create6point1() },
        { AAX_eStemFormat_7_0_DTS,    Set::create7point0() },
        { AAX_eStemFormat_7_1_DTS,    Set::create7point1() },
        { AAX_eStemFormat_7_0_SDDS,   Set::create7point0SDDS() },
        { AAX_eStemFormat_7_1_SDDS,   Set::create7point1SDDS() },
        { AAX_eStemFormat_7_0_2,      Set::create7point0point2() },
        { AAX_eStemFormat_7_1_2,      Set::create7point1point2() },
        { AAX_eStemFormat_Ambi_1_ACN, Set::ambisonic (1) },
        { AAX_eStemFormat_Ambi_2_ACN, Set::ambisonic (2) },
        { AAX_eStemFormat_Ambi_3_ACN, Set::ambisonic (3) },
    };

    return layouts;
}

int AAXLayouts::indexOf (const juce::AudioChannelSet& channels)
{
    const auto& layouts = getAll();
    // Sets are compared by their channels, not by their number, so the DTS and SDDS forms of 7.0
    // stay distinct.
    const auto found = std::find_if (layouts.begin(), layouts.end(),
                                     [&channels] (const Layout& l) { return l.channels == channels; });

    return found == layouts.end() ? -1 : (int) std::distance (layouts.begin(), found);
}

AAX_CTypeID AAXLayouts::getPluginID (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output, bool forAudioSuite)
{
    constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

    // A set without a stem format never gets a component; counting it as
    // the disabled set keeps the ID well-formed all the same.
    const auto offset = [] (const juce::AudioChannelSet& set) { return (size_t) std::max (0, indexOf (set)); };

    // The first character lands in the top byte. Mono is at position 1 and stereo at 2, so mono to
    // stereo gives "jcbc", or "jybc" for AudioSuite. The alphabet has 62 characters, which bounds
    // the length of the layout list.
    return (AAX_CTypeID) (uint8_t) 'j' << 24
         | (AAX_CTypeID) (uint8_t) (forAudioSuite ? 'y' : 'c') << 16
         | (AAX_CTypeID) (uint8_t) alphabet[offset (input)] << 8
         | (AAX_CTypeID) (uint8_t) alphabet[offset (output)];
}
