#include "ProgressBar.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
    constexpr double showAfterMs = 500.0;
    constexpr double redrawEveryMs = 100.0;
    constexpr int width = 40;
}

ProgressBar::ProgressBar()
    : enabled (isatty (STDERR_FILENO) != 0),
      startMs (juce::Time::getMillisecondCounterHiRes())
{
}

ProgressBar::~ProgressBar()
{
    clear();
}

void ProgressBar::update (double fraction)
{
    if (! enabled)
        return;

    const auto now = juce::Time::getMillisecondCounterHiRes();

    if (now - startMs < showAfterMs || now - lastDrawMs < redrawEveryMs)
        return;

    lastDrawMs = now;
    shown = true;

    const auto filled = juce::jlimit (0, width, (int) (fraction * width));
    std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                  std::string ((size_t) (width - filled), '.').c_str(), juce::jlimit (0, 100, (int) (fraction * 100.0)));
    std::fflush (stderr);
}

void ProgressBar::clear()
{
    if (! shown)
        return;

    std::fprintf (stderr, "\r%*s\r", width + 8, "");
    std::fflush (stderr);
    shown = false;
}
