#include "FuzzTarget.h"

#include <juce_core/juce_core.h>

#include <cstdio>

// Without libFuzzer (the plain build) a fuzz target runs once over every file
// of the corpus folders named on the command line, so that the corpus, and
// every crash ever added to it, stays a regression test.
int main (int argc, char** argv)
{
    int inputs = 0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false))
        {
            juce::MemoryBlock bytes;

            if (! file.loadFileAsData (bytes))
                return 1;

            LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++inputs;
        }
    }

    std::printf ("%d inputs replayed\n", inputs);
    return inputs > 0 ? 0 : 1;
}
