#pragma once

#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS
 #include <csignal>
#endif

// While alive, removes a file if the program is interrupted (Ctrl-C, kill,
// a closed terminal), so an aborted render leaves no partial file behind.
// The signal then ends the program as it would have anyway.
class InterruptCleanup
{
public:
    explicit InterruptCleanup (const juce::File& file);
    ~InterruptCleanup();

private:
   #if JUCE_WINDOWS
    // Windows has no signals for these: the console calls a handler on a
    // thread of its own instead, and ends the program when it returns.
    static int __stdcall handle (unsigned long event);
   #else
    static void handle (int signalNumber);

    struct sigaction previousInterrupt {}, previousTerminate {}, previousHangUp {};
   #endif

    JUCE_DECLARE_NON_COPYABLE (InterruptCleanup)
};
