#include "VBlankFallback.h"

#include "FaceFrameRate.h"

#include <utility>

VBlankFallback::VBlankFallback (juce::Component& componentToFlush)
    : component (componentToFlush),
      vBlank (&componentToFlush, [this] { sawVBlank = true; })
{
    startTimer (FaceFrameRate::timerIntervalMs);
}

VBlankFallback::~VBlankFallback()
{
    stopTimer();
}

void VBlankFallback::timerCallback()
{
    // A whole frame without a vertical blank: the window's pending repaints
    // would wait for one that is not coming.
    if (! std::exchange (sawVBlank, false))
        if (auto* peer = component.getPeer())
            peer->performAnyPendingRepaintsNow();
}
