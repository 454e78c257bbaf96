#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
    // JUCE's own step of its dispatch loop. The shared code is built without
    // modal loops, so runDispatchLoopUntil is not there to call.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// Runs the message thread's queue (timers, async updates) for a while, as a
// host's event loop would between other work.
inline void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
