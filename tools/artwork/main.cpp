// Writes the editor's four images as PNG files into a folder, or the
// standalone application's icon into one file, a PNG or a Windows icon:
//   tamsel-artwork <output-folder>
//   tamsel-artwork --icon <file.png|file.ico>
// The files in Resources/ are this program's output; change the drawing in
// FaceArtwork.cpp and run it on Resources/ to regenerate them, and with
// --icon on Builds/windows-icon.ico, which the cross-build cannot draw. The
// Linux build makes its icon itself.
#include "FaceArtwork.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <iostream>
#include <iterator>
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

    // A Windows icon file whose images are PNGs, as Windows reads them since
    // Vista: a directory of sizes, then each image. A size of 256 is written
    // as 0.
    bool writeIco (const juce::File& file)
    {
        constexpr int sizes[] = { 16, 24, 32, 48, 64, 256 };
        constexpr int numSizes = (int) std::size (sizes);
        constexpr int headerBytes = 6, entryBytes = 16;

        juce::MemoryOutputStream header, images;
        header.writeShort (0);
        header.writeShort (1);
        header.writeShort ((short) numSizes);

        for (const auto size : sizes)
        {
            juce::MemoryOutputStream png;
            if (! juce::PNGImageFormat().writeImageToStream (FaceArtwork::renderIcon (size), png))
                return false;

            header.writeByte ((char) (size & 0xff));
            header.writeByte ((char) (size & 0xff));
            header.writeByte (0);
            header.writeByte (0);
            header.writeShort (1);
            header.writeShort (32);
            header.writeInt ((int) png.getDataSize());
            header.writeInt (headerBytes + numSizes * entryBytes + (int) images.getDataSize());
            images << png.getMemoryBlock();
        }

        if (file.existsAsFile() && ! file.deleteFile())
            return false;

        juce::FileOutputStream stream (file);
        return stream.openedOk() && stream.write (header.getData(), header.getDataSize())
               && stream.write (images.getData(), images.getDataSize()) && (stream.flush(), stream.getStatus().wasOk());
    }
}

int main (int argc, char* argv[])
{
    const auto wantsIcon = argc == 3 && std::string_view (argv[1]) == "--icon";
    if (argc != 2 && ! wantsIcon)
    {
        std::cerr << "usage: tamsel-artwork <output-folder> | tamsel-artwork --icon <file.png|file.ico>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;

    if (wantsIcon)
    {
        constexpr int iconSize = 256;
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2]));
        const auto written = file.hasFileExtension ("ico") ? writeIco (file)
                                                           : writePng (FaceArtwork::renderIcon (iconSize), file);
        if (! written)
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
