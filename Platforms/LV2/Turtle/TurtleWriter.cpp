// Writes the bundle's Turtle files from the parameter table, the factory
// presets, the port layout and the identity, so that no range, default,
// value or name is typed twice.
// Usage: tamsel-lv2-turtle <bundle folder> <module file name>

#include "FactoryPresets.h"
#include "LV2Ports.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace
{
    // Neighbouring string literals are joined at compile time, so the URI macros have to be
    // literals themselves. The state key in LV2PluginInstance starts with the same
    // JucePlugin_LV2URI: changing it changes the plug-in's identity to hosts and the key under
    // which states are found.
    const std::string pluginUri = "<" JucePlugin_LV2URI ">";
    const std::string uiUri = "<" TAMSEL_LV2_UI_URI ">";
    const std::string inputGroupUri = "<" JucePlugin_LV2URI ":input>";
    const std::string outputGroupUri = "<" JucePlugin_LV2URI ":output>";

    // Numbered in the table's order, so that the defaults keep the URI they
    // had when they were the only preset.
    std::string presetUri (std::size_t index)
    {
        // Index 0 gives :preset1. A preset inserted ahead of others would shift their numbers and
        // so hand their URIs to different settings; a new one at the end of the table moves none.
        return "<" JucePlugin_LV2URI ":preset" + std::to_string (index + 1) + ">";
    }

    // Turtle prefixes hold only within the file that declares them, so the manifest, the
    // description and the presets each begin with this whole list.
    const char* prefixes =
        "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
        "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
        "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
        "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
        "@prefix pg:    <http://lv2plug.in/ns/ext/port-groups#> .\n"
        "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
        "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
        "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
        "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
        "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
        "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
        "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
        "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

    // The shortest decimal that reads back as the same float, always with a
    // point so that Turtle reads it as a decimal.
    std::string number (float value)
    {
        char text[32];
        // to_chars ignores the locale, so no decimal comma can get in, and 32 characters are
        // enough for the shortest form of a float. It writes no terminating zero, which is why the
        // string is built from two pointers.
        const auto end = std::to_chars (text, text + sizeof (text), value).ptr;
        std::string result (text, end);
        // 20 becomes 20.0, while 0.5 already has its point. Text with an exponent, such as 1e-05,
        // is left as it is: Turtle reads that as a double.
        if (result.find_first_of (".e") == std::string::npos)
            result += ".0";
        return result;
    }

    std::string quoted (const std::string& text)
    {
        std::string result = "\"";
        for (auto c : text)
        {
            // A bare quote would end the Turtle string early and a bare backslash would start an
            // escape. Only these two are handled, so text passed in has to be on a single line.
            if (c == '"' || c == '\\')
                result += '\\';
            result += c;
        }
        return result + "\"";
    }

    // Hosts know these units by name; any other suffix becomes a unit of its own.
    std::string unitOf (const ParameterSpec& spec)
    {
        const std::string suffix = spec.suffix;
        // The comparison includes the leading space, so a suffix of dB without it would be
        // described as a unit of its own.
        if (suffix == " dB") return "units:db";
        if (suffix == " Hz") return "units:hz";
        if (suffix == " ms") return "units:ms";

        // The symbol drops the leading spaces, while the render format below keeps them: a suffix
        // of " oct" with one decimal gives the symbol oct and the format %.1f oct. The suffix
        // needs a character other than a space, as substr throws when the search finds none.
        const auto symbol = suffix.substr (suffix.find_first_not_of (' '));
        return "[\n\t\t\ta units:Unit ;\n\t\t\trdfs:label " + quoted (spec.name) + " ;\n\t\t\tunits:symbol " + quoted (symbol)
             + " ;\n\t\t\tunits:render " + quoted ("%." + std::to_string (spec.decimals) + "f" + suffix) + " ;\n\t\t]";
    }

    // Channel 0 is the left of its stereo group, channel 1 the right. The
    // symbols stay numbered as hosts have saved their connections by them.
    std::string audioPort (uint32_t index, bool input, uint32_t channel)
    {
        // index counts over all ports, channel within its own group: port 2 is channel 0 of the
        // outputs and gets the symbol audio_out_1.
        const char* side = channel == 0 ? "Left" : "Right";
        std::ostringstream out;
        out << "\t[\n\t\ta " << (input ? "lv2:InputPort" : "lv2:OutputPort") << " , lv2:AudioPort ;\n"
            << "\t\tlv2:index " << index << " ;\n"
            << "\t\tlv2:symbol \"audio_" << (input ? "in_" : "out_") << channel + 1 << "\" ;\n"
            << "\t\tlv2:name \"" << side << (input ? " In" : " Out") << "\" ;\n"
            << "\t\tpg:group " << (input ? inputGroupUri : outputGroupUri) << " ;\n"
            << "\t\tlv2:designation " << (channel == 0 ? "pg:left" : "pg:right") << " ;\n\t]";
        return out.str();
    }

    std::string stereoGroups()
    {
        // These are statements with subjects of their own, each closed by a full stop, so they can
        // only follow a finished description. The output group names the input group as its
        // source, which tells a host that the one is the processed form of the other.
        return inputGroupUri + "\n\ta pg:InputGroup , pg:StereoGroup ;\n\tlv2:symbol \"input\" ;\n\tlv2:name \"Input\" .\n\n"
             + outputGroupUri + "\n\ta pg:OutputGroup , pg:StereoGroup ;\n\tlv2:symbol \"output\" ;\n\tlv2:name \"Output\" ;\n"
             + "\tpg:source " + inputGroupUri + " .\n\n";
    }

    std::string controlPort (uint32_t slot)
    {
        std::ostringstream out;
        // Slot 0 becomes port 4, after the four audio ports. connectPort subtracts the same
        // firstParameter to get back to the slot, so both sides follow a change of the layout
        // together.
        out << "\t[\n\t\ta lv2:InputPort , lv2:ControlPort ;\n"
            << "\t\tlv2:index " << LV2Ports::firstParameter + slot << " ;\n"
            << "\t\tlv2:symbol \"" << LV2Ports::parameterId (slot) << "\" ;\n";

        const auto& spec = parameterSpecs[slot];
        // Default and range are in plain units, the form in which applyControls reads the port
        // before it converts the value to 0 to 1.
        out << "\t\tlv2:name " << quoted (spec.name) << " ;\n"
            << "\t\tlv2:default " << number (spec.defaultValue) << " ;\n"
            << "\t\tlv2:minimum " << number (spec.minimum) << " ;\n"
            << "\t\tlv2:maximum " << number (spec.maximum) << " ;\n";

        // There is no default branch: a kind added to ParameterSpec needs a case here, or its port
        // is written without a unit or property.
        switch (spec.kind)
        {
            case ParameterSpec::Kind::number:
                out << "\t\tunits:unit " << unitOf (spec) << " ;\n";

                // A skewed range is one whose steps grow with the value.
                if (spec.skew != 1.0f)
                    out << "\t\tlv2:portProperty pprop:logarithmic ;\n";
                break;

            case ParameterSpec::Kind::toggle:
                out << "\t\tlv2:portProperty lv2:toggled ;\n";
                break;

            case ParameterSpec::Kind::choice:
                // Each choice is labelled with its position in the list, so the port's value is an
                // index: the first choice is 0, the second 1. Reordering the choices would change
                // what a saved value selects.
                out << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n";

                for (size_t i = 0; i < spec.choices.size(); ++i)
                    out << "\t\tlv2:scalePoint [ rdfs:label " << quoted (spec.choices[i]) << " ; rdf:value " << i << " ] ;\n";
                break;
        }

        // No separator follows the bracket, as only the caller knows whether another port comes
        // next.
        out << "\t]";
        return out.str();
    }

    std::string pluginDescription (const std::string& module)
    {
        std::ostringstream out;
        out << prefixes
            << pluginUri << "\n"
            << "\ta lv2:Plugin , lv2:CompressorPlugin , doap:Project ;\n"
            << "\tdoap:name " << quoted (TAMSEL_PRODUCT_NAME) << " ;\n"
            << "\tdoap:description " << quoted (TAMSEL_SUMMARY) << " ;\n"
            << "\trdfs:comment " << quoted (TAMSEL_SUMMARY) << " ;\n"
            << "\tdoap:homepage <" TAMSEL_PLUGINS_PAGE "> ;\n"
            << "\tdoap:maintainer [\n"
            << "\t\ta foaf:Organization ;\n"
            << "\t\tfoaf:name " << quoted (TAMSEL_COMPANY_NAME) << " ;\n"
            << "\t\tfoaf:homepage <" TAMSEL_COMPANY_WEBSITE "> ;\n"
            << "\t\tfoaf:mbox <mailto:" TAMSEL_COMPANY_EMAIL "> ;\n"
            << "\t] ;\n"
            << "\tdoap:release [ doap:revision " << quoted (TAMSEL_VERSION) << " ] ;\n"
            << "\tlv2:minorVersion " << TAMSEL_VERSION_MINOR << " ;\n"
            << "\tlv2:microVersion " << TAMSEL_VERSION_PATCH << " ;\n"
            << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options ;\n"
            << "\topts:supportedOption bufs:maxBlockLength , bufs:nominalBlockLength ;\n"
            << "\tlv2:extensionData state:interface ;\n"
            << "\tpg:mainInput " << inputGroupUri << " ;\n"
            << "\tpg:mainOutput " << outputGroupUri << " ;\n"
            << "\tui:ui " << uiUri << " ;\n"
            << "\tlv2:port\n";

        // Ports form one comma-separated list. The separator is empty for the first port and set
        // by the loop's own increment, so each later port, in this loop and those below, is
        // preceded by a comma and the list ends without a stray one.
        std::string separator;
        for (uint32_t ch = 0; ch < LV2Ports::numAudioChannels; ++ch, separator = " ,\n")
            out << separator << audioPort (LV2Ports::firstAudioInput + ch, true, ch);
        for (uint32_t ch = 0; ch < LV2Ports::numAudioChannels; ++ch)
            out << separator << audioPort (LV2Ports::firstAudioOutput + ch, false, ch);
        for (uint32_t slot = 0; slot < LV2Ports::numParameters; ++slot)
            out << separator << controlPort (slot);

        // Positive, so that a host's bar is empty while nothing is reduced.
        out << separator
            << "\t[\n\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
            << "\t\tlv2:index " << LV2Ports::reduction << " ;\n"
            << "\t\tlv2:symbol \"reduction\" ;\n"
            << "\t\tlv2:name \"High-Band Reduction\" ;\n"
            << "\t\trdfs:comment \"How far the high band of the left channel is turned down, in dB: 0 while nothing is reduced.\" ;\n"
            << "\t\tlv2:default 0.0 ;\n"
            << "\t\tlv2:minimum 0.0 ;\n"
            << "\t\tlv2:maximum " << number (LV2Ports::reductionMaximumDb) << " ;\n"
            << "\t\tunits:unit units:db ;\n\t] .\n\n";

        // The full stop after the meter port has closed the plug-in's statement, so the groups and
        // the user interface can follow as subjects of their own.
        out << stereoGroups();

        // The interface names the same module as the plug-in, so one binary holds both. Instance
        // access hands the interface a pointer to the running plug-in, which works only within one
        // process; as a required feature, it keeps hosts that cannot offer it from loading the
        // interface.
        out << uiUri << "\n"
            << "\ta ui:X11UI ;\n"
            << "\tui:binary <" << module << "> ;\n"
            << "\tlv2:requiredFeature ui:idleInterface , <http://lv2plug.in/ns/ext/instance-access> ;\n"
            << "\tlv2:optionalFeature ui:parent , ui:resize , ui:noUserResize ;\n"
            << "\tlv2:extensionData ui:idleInterface .\n";
        return out.str();
    }

    std::string manifest (const std::string& module)
    {
        // Hosts read the manifest first and follow seeAlso for the rest, so the file names here
        // have to match those that main writes. The product name is joined into the path as a
        // literal, so it must also be usable as a file name and within a URI.
        auto text = std::string (prefixes)
                  + pluginUri + "\n\ta lv2:Plugin ;\n\tlv2:binary <" + module + "> ;\n\trdfs:seeAlso <" TAMSEL_PRODUCT_NAME ".ttl> .\n\n"
                  + uiUri + "\n\ta ui:X11UI ;\n\tui:binary <" + module + "> ;\n\trdfs:seeAlso <" TAMSEL_PRODUCT_NAME ".ttl> .\n";

        // Each preset is announced here with the plug-in it applies to, so a host can list them
        // before it reads presets.ttl. The URIs come from the same presetUri as in presets, which
        // ties the two entries together.
        for (std::size_t i = 0; i < FactoryPresets::all.size(); ++i)
            text += "\n" + presetUri (i) + "\n\ta pset:Preset ;\n\tlv2:appliesTo " + pluginUri + " ;\n\trdfs:seeAlso <presets.ttl> .\n";

        return text;
    }

    // Every factory preset sets every port, so that applying one after
    // another leaves nothing of the first behind.
    std::string presets()
    {
        std::ostringstream out;
        out << prefixes;

        for (std::size_t i = 0; i < FactoryPresets::all.size(); ++i)
        {
            const auto& preset = FactoryPresets::all[i];
            // The values are taken in slot order: values[slot] is written beside the symbol of the
            // same slot, so a preset whose values were in another order would set the wrong ports.
            const auto values = preset.values();
            out << (i == 0 ? "" : "\n") << presetUri (i) << "\n"
                << "\ta pset:Preset ;\n"
                << "\tlv2:appliesTo " << pluginUri << " ;\n"
                << "\trdfs:label " << quoted (preset.name) << " ;\n"
                << "\tlv2:port\n";

            for (uint32_t slot = 0; slot < LV2Ports::numParameters; ++slot)
                out << (slot == 0 ? "" : " ,\n") << "\t\t[ lv2:symbol \"" << LV2Ports::parameterId (slot) << "\" ; pset:value "
                    << number (values[slot]) << " ]";

            // The full stop ends this preset's statement; the ports above are separated by commas,
            // with none after the last.
            out << " .\n";
        }

        return out.str();
    }

    bool writeFile (const std::string& path, const std::string& text)
    {
        // Binary mode keeps the line ends as written on Windows too, and truncation clears what a
        // longer earlier file would leave behind. A stream that failed to open ignores the write
        // and stays failed, so that case needs no test of its own.
        std::ofstream file (path, std::ios::binary | std::ios::trunc);
        file << text;
        return static_cast<bool> (file);
    }
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: tamsel-lv2-turtle <bundle folder> <module file name>\n";
        // A wrong call returns 2 and a failed write 1, so a build script can tell them apart.
        return 2;
    }

    const std::string folder = argv[1];
    const std::string module = argv[2];

    // The folder has to exist, as opening a file creates no directories. The first failure skips
    // the remaining files, and those already written stay in place.
    if (! writeFile (folder + "/manifest.ttl", manifest (module))
        || ! writeFile (folder + "/" TAMSEL_PRODUCT_NAME ".ttl", pluginDescription (module))
        || ! writeFile (folder + "/presets.ttl", presets()))
    {
        std::cerr << "tamsel-lv2-turtle: cannot write into " << folder << "\n";
        return 1;
    }

    return 0;
}
