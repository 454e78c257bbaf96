#include "InterruptCleanup.h"

#include "RenderOptions.h"

#include <atomic>
#include <cstring>
#include <mutex>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <csignal>
 #include <unistd.h>
#endif

namespace
{
    // A signal handler may only call async-signal-safe functions, so each
    // path waits ready-made in a fixed buffer; its flag, a lock-free atomic,
    // says whether the buffer holds a path to remove. Every parallel render
    // writes one file at a time.
    constexpr int numSlots = RenderOptions::maxJobs;
    char pathsToRemove[numSlots][4096] {};
    std::atomic<bool> slotHoldsPath[numSlots] {};

    // The handlers are installed while any cleanup lives.
    std::mutex installLock;
    int numLive = 0;

   #if JUCE_WINDOWS
    // Windows has no signals for these: the console calls a handler on a
    // thread of its own instead, and ends the program when it returns.
    BOOL WINAPI handle (DWORD)
    {
        for (int i = 0; i < numSlots; ++i)
            if (slotHoldsPath[i].load())
                DeleteFileW (juce::String::fromUTF8 (pathsToRemove[i]).toWideCharPointer());

        // Not handled here: the console's default handler ends the program.
        return FALSE;
    }

    void installHandlers() { SetConsoleCtrlHandler (handle, TRUE); }
    void removeHandlers()  { SetConsoleCtrlHandler (handle, FALSE); }
   #else
    struct sigaction previousInterrupt {}, previousTerminate {}, previousHangUp {};

    void handle (int signalNumber)
    {
        for (int i = 0; i < numSlots; ++i)
            if (slotHoldsPath[i].load())
                unlink (pathsToRemove[i]);

        // SA_RESETHAND has put the default action back: end as the signal would have.
        raise (signalNumber);
    }

    void installHandlers()
    {
        struct sigaction action {};
        action.sa_handler = handle;
        sigemptyset (&action.sa_mask);
        action.sa_flags = static_cast<int> (SA_RESETHAND); // a flag bit, the top one on Linux

        sigaction (SIGINT, &action, &previousInterrupt);
        sigaction (SIGTERM, &action, &previousTerminate);
        sigaction (SIGHUP, &action, &previousHangUp);
    }

    void removeHandlers()
    {
        sigaction (SIGINT, &previousInterrupt, nullptr);
        sigaction (SIGTERM, &previousTerminate, nullptr);
        sigaction (SIGHUP, &previousHangUp, nullptr);
    }
   #endif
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
        installHandlers();
}

InterruptCleanup::~InterruptCleanup()
{
    const std::scoped_lock lock (installLock);

    if (slot >= 0)
        slotHoldsPath[slot].store (false);

    if (--numLive == 0)
        removeHandlers();
}
