#include "InterruptCleanup.h"

#include "RenderOptions.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace
{
    // A signal handler may only call async-signal-safe functions, so each
    // path waits ready-made in a fixed buffer for unlink(); its flag, a
    // lock-free atomic, says whether the buffer holds a path to remove.
    // Every parallel render writes one file at a time.
    constexpr int numSlots = RenderOptions::maxJobs;
    char pathsToRemove[numSlots][4096] {};
    std::atomic<bool> slotHoldsPath[numSlots] {};

    // The handlers are installed while any cleanup lives.
    std::mutex installLock;
    int numLive = 0;
    struct sigaction previousInterrupt {}, previousTerminate {}, previousHangUp {};
}

InterruptCleanup::InterruptCleanup (const juce::File& file)
{
    const std::scoped_lock lock (installLock);

    for (int i = 0; i < numSlots && slot < 0; ++i)
        if (! slotHoldsPath[i].load())
            slot = i;

    if (slot >= 0)
    {
        std::strncpy (pathsToRemove[slot], file.getFullPathName().toRawUTF8(), sizeof (pathsToRemove[slot]) - 1);
        slotHoldsPath[slot].store (true);
    }

    if (numLive++ == 0)
    {
        struct sigaction action {};
        action.sa_handler = handle;
        sigemptyset (&action.sa_mask);
        action.sa_flags = static_cast<int> (SA_RESETHAND); // a flag bit, the top one on Linux

        sigaction (SIGINT, &action, &previousInterrupt);
        sigaction (SIGTERM, &action, &previousTerminate);
        sigaction (SIGHUP, &action, &previousHangUp);
    }
}

InterruptCleanup::~InterruptCleanup()
{
    const std::scoped_lock lock (installLock);

    if (slot >= 0)
        slotHoldsPath[slot].store (false);

    if (--numLive == 0)
    {
        sigaction (SIGINT, &previousInterrupt, nullptr);
        sigaction (SIGTERM, &previousTerminate, nullptr);
        sigaction (SIGHUP, &previousHangUp, nullptr);
    }
}

void InterruptCleanup::handle (int signalNumber)
{
    for (int i = 0; i < numSlots; ++i)
        if (slotHoldsPath[i].load())
            unlink (pathsToRemove[i]);

    // SA_RESETHAND has put the default action back: end as the signal would have.
    raise (signalNumber);
}
