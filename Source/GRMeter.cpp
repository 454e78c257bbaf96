#include "GRMeter.h"

#include "FaceFrameRate.h"

#include <array>
#include <cmath>

namespace
{
    // The scale is fixed, whatever the number of dots.
    constexpr float fullScaleDb = 20.0f;
    constexpr float riseFactor = 0.8f;
    constexpr float fallFactor = 0.5f;
    constexpr float settleThresholdDb = 0.01f;

    // White at alpha 0.3, one pixel wider than a fully lit dot on every side.
    const juce::Colour haloColour { 0x4CFFFFFF };
}

GRMeter::GRMeter()
{
    startTimer (FaceFrameRate::timerIntervalMs);
}

GRMeter::~GRMeter()
{
    stopTimer();
}

void GRMeter::setNumSegments (int n)
{
    numSegments = n;
    repaint();
}

void GRMeter::setGainReduction (float dB)
{
    // A NaN would stick in the eased value for good; keep the last good target.
    if (std::isnan (dB))
        return;

    targetReduction = dB;
}

float GRMeter::scaledReduction() const
{
    return juce::jlimit (0.0f, 1.0f, displayedReduction / fullScaleDb);
}

float GRMeter::segmentFill (int i) const
{
    return juce::jlimit (0.0f, 1.0f, (float) numSegments * scaledReduction() - (float) i);
}

GRMeter::DotColour GRMeter::chooseColour (int i) const
{
    const auto f = (float) numSegments * scaledReduction() - (float) i;
    const auto fill = juce::jmin (f, 1.0f);

    if (f < 0.0f || fill < 0.1f)  return DotColour::off;
    if (fill < 0.4f)              return DotColour::dim;
    if (fill < 0.7f)              return DotColour::lit;
    return DotColour::peak;
}

void GRMeter::paint (juce::Graphics& g)
{
    const auto cx = (float) getWidth() * 0.5f;
    const auto left = cx - dotDiameter * 0.5f;

    // Neighbouring dots and halos never share a pixel (pitch 7, halo 6), so
    // all ellipses of one colour go into one path: a single fill per colour
    // paints the same pixels as one fill per ellipse at a fraction of the cost.
    juce::Path halos;
    std::array<juce::Path, 4> dots;

    for (int i = 0; i < numSegments; ++i)
    {
        const auto y = (float) i * segmentPitch;
        const auto choice = chooseColour (i);

        if (choice == DotColour::peak)
            halos.addEllipse (left - 1.0f, y - 1.0f, dotDiameter + 2.0f, dotDiameter + 2.0f);

        dots[(size_t) choice].addEllipse (left, y, dotDiameter, dotDiameter);
    }

    g.setColour (haloColour);
    g.fillPath (halos);

    const juce::Colour colours[] = { offColour, dimColour, litColour, peakColour };

    for (size_t c = 0; c < dots.size(); ++c)
    {
        g.setColour (colours[c]);
        g.fillPath (dots[c]);
    }
}

void GRMeter::timerCallback()
{
    // An infinite reduction (a gain of exactly 0 in dB) is full scale; easing
    // toward infinity would turn the shown value into NaN on the next tick.
    const auto m = std::isinf (targetReduction) ? fullScaleDb : std::abs (targetReduction);
    const auto k = displayedReduction < m ? riseFactor : fallFactor;

    displayedReduction += (m - displayedReduction) * k;

    if (std::abs (displayedReduction - m) > settleThresholdDb)
        repaint();
}
