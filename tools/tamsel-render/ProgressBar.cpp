/*
 * Redraws a single stderr line in place by starting each draw with a carriage return, and wipes it
 * on destruction. Time alone decides whether an update draws, so callers may report progress as
 * often as they like.
 */
#include "ProgressBar.h"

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

void ProgressBar::update (double fraction, const juce::String& note)
{
    if (! enabled)
        return;

    const auto now = juce::Time::getMillisecondCounterHiRes();

    // Both limits must have passed: the first hides short runs, the second keeps frequent updates
    // from flooding the terminal.
    if (now - startMs < showAfterMs || now - lastDrawMs < redrawEveryMs)
        return;

    lastDrawMs = now;
    shown = true;

    const auto filled = juce::jlimit (0, width, (int) (fraction * width));
    const auto line = "[" + std::string ((size_t) filled, '#') + std::string ((size_t) (width - filled), '.') + "] "
                    + juce::String (juce::jlimit (0, 100, (int) (fraction * 100.0))).paddedLeft (' ', 3).toStdString() + "%"
                    + (note.isEmpty() ? std::string() : "  " + note.toStdString());

    // Blanks over whatever a longer line before left behind.
    std::fprintf (stderr, "\r%s%*s", line.c_str(), std::max (0, shownLength - (int) line.size()), "");
    std::fflush (stderr);
    // Keeps the longest length drawn, not the latest, so that clear blanks the full width.
    shownLength = std::max (shownLength, (int) line.size());
}

void ProgressBar::clear()
{
    if (! shown)
        return;

    std::fprintf (stderr, "\r%*s\r", shownLength, "");
    std::fflush (stderr);
    shown = false;
}
