#include "InterruptCleanup.h"

#include <cstring>
#include <unistd.h>

namespace
{
    // A signal handler may only call async-signal-safe functions, so the path
    // waits ready-made in a fixed buffer for unlink().
    char pathToRemove[4096] {};
}

InterruptCleanup::InterruptCleanup (const juce::File& file)
{
    std::strncpy (pathToRemove, file.getFullPathName().toRawUTF8(), sizeof (pathToRemove) - 1);

    struct sigaction action {};
    action.sa_handler = handle;
    sigemptyset (&action.sa_mask);
    action.sa_flags = static_cast<int> (SA_RESETHAND); // the flag is the sign bit of the int field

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
