#include "InterruptCleanup.h"

#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <unistd.h>
#endif

namespace
{
    // A signal handler may only call async-signal-safe functions, so the path
    // waits ready-made in a fixed buffer for unlink().
    char pathToRemove[4096] {};
}

#if JUCE_WINDOWS

InterruptCleanup::InterruptCleanup (const juce::File& file)
{
    std::strncpy (pathToRemove, file.getFullPathName().toRawUTF8(), sizeof (pathToRemove) - 1);
    SetConsoleCtrlHandler (handle, TRUE);
}

InterruptCleanup::~InterruptCleanup()
{
    SetConsoleCtrlHandler (handle, FALSE);
    pathToRemove[0] = '\0';
}

int __stdcall InterruptCleanup::handle (unsigned long)
{
    if (pathToRemove[0] != '\0')
        DeleteFileW (juce::String::fromUTF8 (pathToRemove).toWideCharPointer());

    // Not handled here: the console's default handler ends the program.
    return FALSE;
}

#else

InterruptCleanup::InterruptCleanup (const juce::File& file)
{
    std::strncpy (pathToRemove, file.getFullPathName().toRawUTF8(), sizeof (pathToRemove) - 1);

    struct sigaction action {};
    action.sa_handler = handle;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESETHAND;

    sigaction (SIGINT, &action, &previousInterrupt);
    sigaction (SIGTERM, &action, &previousTerminate);
    sigaction (SIGHUP, &action, &previousHangUp);
}

InterruptCleanup::~InterruptCleanup()
{
    sigaction (SIGINT, &previousInterrupt, nullptr);
    sigaction (SIGTERM, &previousTerminate, nullptr);
    sigaction (SIGHUP, &previousHangUp, nullptr);
    pathToRemove[0] = '\0';
}

void InterruptCleanup::handle (int signalNumber)
{
    if (pathToRemove[0] != '\0')
        unlink (pathToRemove);

    // SA_RESETHAND has put the default action back: end as the signal would have.
    raise (signalNumber);
}

#endif
