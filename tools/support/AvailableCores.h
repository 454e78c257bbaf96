#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>

#if defined (__linux__)
 #include <sched.h>
#endif

// The cores this process may run on, which taskset or a container's CPU set
// makes fewer than the machine has (JUCE and the standard library count them
// all).
inline int availableCores()
{
   #if defined (__linux__)
    cpu_set_t cores;

    if (sched_getaffinity (0, sizeof (cores), &cores) == 0)
        return std::max (1, CPU_COUNT (&cores));
   #endif

    return juce::SystemStats::getNumCpus();
}
