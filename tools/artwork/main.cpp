// Writes the editor's four images as PNG files into a folder, or the
// standalone application's icon into one file:
//   tamsel-artwork <output-folder>
//   tamsel-artwork --icon <file.png>
// The files in Resources/ are this program's output; change the drawing in
// FaceArtwork.cpp and run it on Resources/ to regenerate them. The build
// makes the icon itself.
#include "FaceArtwork.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <iostream>
#include <string_view>

namespace
{
    bool writePng (const juce::Image& image, const juce::File& file)
    {
        if (file.existsAsFile() && ! file.deleteFile())
            return false;

        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;
        return stream.openedOk() && png.writeImageToStream (image, stream) && (stream.flush(), stream.getStatus().wasOk());
    }
}

int main (int argc, char* argv[])
{
    const auto wantsIcon = argc == 3 && std::string_view (argv[1]) == "--icon";
    if (argc != 2 && ! wantsIcon)
    {
        std::cerr << "usage: tamsel-artwork <output-folder> | tamsel-artwork --icon <file.png>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    if (wantsIcon)
    {
        constexpr int iconSize = 256;
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2]));
        if (! writePng (FaceArtwork::renderIcon (iconSize), file))
        {
            std::cerr << "tamsel-artwork: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        return 0;
    }

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "tamsel-artwork: cannot create folder " << folder.getFullPathName() << "\n";
        return 1;
    }

    const std::pair<const char*, std::function<juce::Image()>> images[] = {
        { "TAMSEL_BG.png", FaceArtwork::renderBackground },
        { "knob_line_indicator_tamsel.png", FaceArtwork::renderKnobIndicator },
        { "threshold_slider_handle_6.png", FaceArtwork::renderThresholdHandle },
        { "TAMSEL_glow_mask.png", FaceArtwork::renderGlowMask },
    };

    for (const auto& [name, render] : images)
    {
        const auto file = folder.getChildFile (name);
        if (! writePng (render(), file))
        {
            std::cerr << "tamsel-artwork: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }

    return 0;
}
