/*
 * Entry point of the command-line renderer: it parses the arguments, answers a request for help or
 * the version, and otherwise runs a batch or a single RenderJob. The summary goes to stdout,
 * warnings and errors to stderr, and a RenderError or a failed plot gives exit code 1.
 */
#include "BatchRender.h"
#include "CommandLine.h"
#include "ProgressBar.h"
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
        // The arguments are UTF-8: the locale's encoding on Linux, and on
        // Windows the code page that the program's manifest asks for.
        juce::StringArray arguments;
        for (int i = 1; i < argc; ++i)
            arguments.add (juce::String::fromUTF8 (argv[i]));

        const auto options = CommandLine::parse (arguments);

        if (options.showHelp)
        {
            std::cout << CommandLine::usage();
            return 0;
        }

        if (options.showVersion)
        {
            std::cout << CommandLine::version() << std::endl;
            return 0;
        }

        if (options.intoFolder)
            return BatchRender (options).run() ? 0 : 1;

        RenderJob job (options, options.inputs.getFirst(), options.destination, options.plot);
        RenderJob::Result result;

        {
            // The bar lives in its own scope so that its destructor wipes the line before anything
            // else is printed, also when run throws.
            ProgressBar progressBar;
            result = job.run ([&] (double fraction) { progressBar.update (fraction); });
        }

        for (const auto& warning : result.warnings)
            std::cerr << "tamsel-render: warning: " << warning << std::endl;

        std::cout << job.summarise (result) << std::endl;

        // A failed plot leaves the finished audio in place, so the summary comes first and the
        // failure after it.
        if (result.plotError.isEmpty())
            return 0;

        std::cerr << "tamsel-render: " << result.plotError << std::endl;
        return 1;
    }
    catch (const RenderError& error)
    {
        std::cerr << "tamsel-render: " << error.what() << std::endl;
        return 1;
    }
}
