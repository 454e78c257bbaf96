#pragma once

#include <juce_core/juce_core.h>

// Completes the header of a 32-bit WAV that JUCE has written. JUCE writes
// mono and stereo files with the plain 16-byte format chunk, which a float
// file should extend by the extension's size (sox warns that it is
// missing), and it cannot write 32-bit integers at all: its 32-bit writer
// copies the samples as given and always calls them float. Here a float
// file gets the 18-byte format chunk and the fact chunk that float files
// carry, an integer one the extensible format chunk naming integers; both
// take the place of the padding JUCE leaves after the RIFF header, so the
// samples do not move. A file JUCE wrote as RF64 (past 4 GiB) already has
// the extensible chunk and only gets its sample type.
class WavFormatChunk
{
public:
    // Throws RenderError if the file does not have the layout JUCE writes.
    static void complete (const juce::File& file, bool floatingPoint);
};
