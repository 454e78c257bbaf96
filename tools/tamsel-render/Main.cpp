#include "CommandLine.h"
#include "RenderError.h"
#include "RenderJob.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    // The processor's parameter state runs timers, which need a message manager.
    const juce::ScopedJuceInitialiser_GUI juceLibrary;

    try
    {
        const auto options = CommandLine::parse (juce::StringArray (argv + 1, argc - 1));

        if (options.showHelp)
        {
            std::cout << CommandLine::usage();
            return 0;
        }

        std::cout << RenderJob (options).run() << std::endl;
        return 0;
    }
    catch (const RenderError& error)
    {
        std::cerr << "tamsel-render: " << error.what() << std::endl;
        return 1;
    }
}
