/*
 * Checks the Turtle files of a built LV2 bundle, as plain text, against the plug-in's compile-time
 * macros and its parameter table. The fixture loads the manifest and the description for each test
 * and cuts out the plug-in's own statement, which small helpers then search by substring or
 * regular expression. Nothing parses Turtle, so the spacing, line breaks and order the generator
 * writes are part of what is matched.
 */
#include "ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    const std::filesystem::path bundle { TAMSEL_LV2_BUNDLE };

    // A file that cannot be opened gives an empty string, so it shows up later as a statement that
    // was not found.
    std::string readFile (const std::filesystem::path& path)
    {
        std::ifstream in (path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The Turtle statement about a subject, as the generator writes it: from
    // the subject at the start of a line to the blank line that ends it.
    std::string statementAbout (const std::string& turtle, const std::string& subject)
    {
        // The newlines on both sides demand a subject alone on its line, so a mention inside
        // another statement or a longer name does not match.
        const auto start = turtle.find ("\n" + subject + "\n");

        if (start == std::string::npos)
            return {};

        const auto end = turtle.find ("\n\n", start + 1);
        // Skips the newline matched before the subject. With that newline at 2 and the blank line
        // found at 9, the result is the 6 characters from 3 to 8.
        return turtle.substr (start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    }

    // Returns the first capture group of each match, in text order, so the pattern needs a group.
    std::vector<std::string> allMatches (const std::string& text, const std::string& pattern)
    {
        std::vector<std::string> result;
        const std::regex re (pattern);

        for (auto it = std::sregex_iterator (text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
            result.push_back ((*it)[1]);

        return result;
    }

    // Gives NaN unless the predicate occurs exactly once with a number. NaN fails both EXPECT_NEAR
    // and EXPECT_EQ, so callers need no separate check for a missing or repeated value.
    double numberAfter (const std::string& statement, const std::string& predicate)
    {
        const auto found = allMatches (statement, predicate + " (-?[0-9.eE+-]+)");
        return found.size() == 1 ? std::stod (found[0]) : std::nan ("");
    }

    std::size_t count (const std::string& text, const std::string& part)
    {
        std::size_t n = 0;

        for (auto pos = text.find (part); pos != std::string::npos; pos = text.find (part, pos + 1))
            ++n;

        return n;
    }

    struct LV2Bundle : public ::testing::Test
    {
        const std::string manifest = readFile (bundle / "manifest.ttl");
        const std::string description = readFile (bundle / "dsp.ttl");
        // Initialised from description, so it must stay declared after it.
        const std::string plugin = statementAbout (description, "<" JucePlugin_LV2URI ">");
    };
}

TEST_F (LV2Bundle, ManifestPointsAtTheBinaryAndTheDescription)
{
    const auto entry = statementAbout (manifest, "<" JucePlugin_LV2URI ">");
    ASSERT_FALSE (entry.empty()) << manifest;
    EXPECT_NE (entry.find ("a lv2:Plugin"), std::string::npos);

    const auto binaries = allMatches (entry, "lv2:binary <([^>]+)>");
    // Stops the test before binaries[0] is read from an empty list.
    ASSERT_EQ (binaries.size(), 1u);
    EXPECT_TRUE (std::filesystem::is_regular_file (bundle / binaries[0])) << binaries[0];
    EXPECT_NE (entry.find ("rdfs:seeAlso <dsp.ttl>"), std::string::npos);
}

TEST_F (LV2Bundle, DescriptionNamesProductMakerAndVersion)
{
    ASSERT_FALSE (plugin.empty()) << description;
    EXPECT_NE (plugin.find ("doap:name \"" JucePlugin_Name "\""), std::string::npos);
    EXPECT_NE (plugin.find ("foaf:name \"" JucePlugin_Manufacturer "\""), std::string::npos);
    EXPECT_NE (plugin.find ("foaf:homepage <" JucePlugin_ManufacturerWebsite ">"), std::string::npos);
    EXPECT_NE (plugin.find ("doap:revision \"" JucePlugin_VersionString "\""), std::string::npos);
}

TEST_F (LV2Bundle, StereoAudioInAndOutUnderTheBusNames)
{
    // One port per channel, so stereo means two in each direction.
    EXPECT_EQ (count (plugin, "a lv2:InputPort , lv2:AudioPort"), 2u);
    EXPECT_EQ (count (plugin, "a lv2:OutputPort , lv2:AudioPort"), 2u);
    // The bus names sit in separate group statements. If a group is missing, the search runs on an
    // empty string and the expectation fails.
    EXPECT_NE (statementAbout (description, "plug:input_group_1").find ("lv2:name \"Input\""), std::string::npos);
    EXPECT_NE (statementAbout (description, "plug:output_group_1").find ("lv2:name \"Output\""), std::string::npos);
}

TEST_F (LV2Bundle, AllSevenParametersWithTheirRanges)
{
    // Hosts list the parameters in the order the plug-in declares them writable.
    std::vector<std::string> ids;

    for (const auto& spec : parameterSpecs)
        ids.push_back (std::string ("plug:") + spec.id);

    // Keeps just the writable list, which relies on patch:readable coming after it.
    const auto writable = plugin.substr (plugin.find ("patch:writable"), plugin.find ("patch:readable") - plugin.find ("patch:writable"));
    // Compares order as well as content. The pattern takes letters only, so an id containing a
    // digit would be cut short and fail to match.
    EXPECT_EQ (allMatches (writable, "(plug:[A-Za-z]+)"), ids);

    for (const auto& spec : floatParameterSpecs)
    {
        SCOPED_TRACE (spec.id);
        const auto statement = statementAbout (description, std::string ("plug:") + spec.id);
        ASSERT_FALSE (statement.empty());
        EXPECT_NE (statement.find ("a lv2:Parameter"), std::string::npos);
        // Comparing with a one-element list also proves that there is no second label.
        EXPECT_EQ (allMatches (statement, "rdfs:label \"([^\"]*)\""), std::vector<std::string> { spec.name });
        // The tolerance absorbs rounding between the stored value and its decimal text.
        EXPECT_NEAR (numberAfter (statement, "lv2:minimum"), spec.minimum, 1e-5);
        EXPECT_NEAR (numberAfter (statement, "lv2:maximum"), spec.maximum, 1e-5);
        EXPECT_NEAR (numberAfter (statement, "lv2:default"), spec.defaultValue, 1e-5);
    }

    // Two-valued parameters, with their labels listed in value order: the first for 0, the second
    // for 1.
    struct Switch { const char* id; const char* name; std::vector<std::string> labels; };
    const Switch switches[] {
        { ParameterIds::bypass, findParameterSpec (ParameterIds::bypass)->name, { "Off", "On" } },
        { ParameterIds::filterMode, findParameterSpec (ParameterIds::filterMode)->name,
          { findParameterSpec (ParameterIds::filterMode)->choices[0], findParameterSpec (ParameterIds::filterMode)->choices[1] } },
    };

    for (const auto& s : switches)
    {
        SCOPED_TRACE (s.id);
        const auto statement = statementAbout (description, std::string ("plug:") + s.id);
        ASSERT_FALSE (statement.empty());
        auto labels = allMatches (statement, "rdfs:label \"([^\"]*)\"");
        // One label for the parameter itself, then one for each of its two values; the indexing
        // below depends on that order.
        ASSERT_EQ (labels.size(), 3u);
        EXPECT_EQ (labels[0], s.name);
        EXPECT_EQ (std::vector<std::string> (labels.begin() + 1, labels.end()), s.labels);
        EXPECT_EQ (numberAfter (statement, "lv2:minimum"), 0.0);
        EXPECT_EQ (numberAfter (statement, "lv2:maximum"), 1.0);
        EXPECT_EQ (numberAfter (statement, "lv2:default"), 0.0);
        EXPECT_NE (statement.find ("lv2:enumeration"), std::string::npos);
    }
}
