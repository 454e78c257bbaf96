// The standalone application's entry on Linux: JUCE's own, once the app
// knows it can open its window. JUCE's window system takes a missing X
// display (or a missing libX11, which it opens at run time) for an empty
// desktop and then hangs or crashes; here that ends in one line and a
// non-zero status instead. Without a font the window would show no word,
// which one line says too.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <dlfcn.h>
#include <iostream>
#include <string>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
    // What keeps the window from opening, or nothing. The display is the one
    // JUCE opens: DISPLAY, or :0.0 where that is not set.
    std::string displayProblem()
    {
        auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);

        if (x11 == nullptr)
            return "cannot load libX11.so.6, which draws its window (install libx11-6)";

        using OpenDisplay = void* (*) (const char*);
        using CloseDisplay = int (*) (void*);
        const auto open = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        const auto close = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay"));
        const auto* variable = std::getenv ("DISPLAY");
        const std::string name = variable != nullptr && *variable != '\0' ? variable : ":0.0";
        auto* display = open != nullptr && close != nullptr ? open (name.c_str()) : nullptr;

        if (display == nullptr)
            return "cannot open the X display " + name + (variable == nullptr ? " (DISPLAY is not set)" : "")
                 + "; it needs a graphical session";

        close (display);
        return {};
    }
}

int main (int argc, char* argv[])
{
    const std::string name = JucePlugin_Name;

    // The first argument decides: --version answers, anything else is refused.
    if (argc > 1)
    {
        const std::string argument = argv[1];

        if (argument == "--version")
        {
            std::cout << name << " " << JucePlugin_VersionString << " (" << JucePlugin_Manufacturer << ")" << std::endl;
            return 0;
        }

        std::cerr << name << ": unknown argument '" << argument << "': it takes no files and no options but --version"
                  << " (files go through tamsel-render)" << std::endl;
        return 1;
    }

    if (const auto problem = displayProblem(); ! problem.empty())
    {
        std::cerr << name << ": " << problem << std::endl;
        return 1;
    }

    if (juce::Font::findAllTypefaceNames().isEmpty())
        std::cerr << name << ": warning: no font is installed, so the window shows no text (install fonts-dejavu-core)" << std::endl;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
