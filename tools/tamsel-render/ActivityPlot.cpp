/*
 * Gathers a render's input and the processor's state into one entry per pixel column, then draws
 * them as a picture and saves it as PNG. addInput() and addBlockEnd() widen the four column arrays
 * block by block, both finding their columns through columnOf(). draw() reads the arrays without
 * changing them, so it belongs after the last block. The peak and the share of time it prints come
 * from the caller, not from the columns. writePng() needs just the finished image.
 */
#include "ActivityPlot.h"

#include "OutputFile.h"
#include "RenderError.h"

#include <cmath>
#include <mutex>

namespace
{
    namespace Colours
    {
        const juce::Colour background { 0xff1b1d22 }, panel { 0xff24272e }, grid { 0xff3a3e47 }, text { 0xffd6dae2 },
                           dimText { 0xff9aa0ab }, wave { 0xff6fa8dc }, level { 0xff8fd18f }, threshold { 0xffe5544b },
                           reduction { ActivityPlot::reductionArgb };
    }

    // Bottom of the level panel: powerToDb() clamps to it and drawLevel() scales by it, so silence
    // lies on the panel's lower edge.
    constexpr float floorDb = -90.0f;

    struct Panel
    {
        int top, height;
        int bottom() const { return top + height; }
        juce::Rectangle<int> area() const { return { ActivityPlot::left, top, ActivityPlot::columns, height }; }
    };

    constexpr Panel wavePanel { ActivityPlot::waveTop, ActivityPlot::waveHeight }, levelPanel { ActivityPlot::levelTop, ActivityPlot::levelHeight },
                    reductionPanel { ActivityPlot::reductionTop, ActivityPlot::reductionHeight };

    // The envelope is a power, hence 10 and not 20 times the logarithm: 0.01 gives -20 dB. Zero
    // has no finite logarithm and gets the floor.
    float powerToDb (float power)
    {
        return power > 0.0f ? std::max (floorDb, 10.0f * std::log10 (power)) : floorDb;
    }

    // A tick step that puts at most a dozen labels along the time axis.
    double timeStep (double seconds)
    {
        // The steps rise, so the first that fits is the finest: 20 s rejects 1 s (20 steps) and
        // takes 2 s (10 steps). Files over six hours fall through to hourly ticks.
        for (const auto step : { 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0 })
            if (seconds / step <= 12.0)
                return step;

        return 3600.0;
    }

    // Shows as many decimals as the step needs: 0.05 gives two, 0.2 one, 5 none. From a step of
    // one minute on it writes minutes and seconds without hours, so 7200 s reads 120:00.
    juce::String timeText (double seconds, double step)
    {
        if (step >= 60.0)
        {
            const auto whole = juce::roundToInt (seconds);
            return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
        }

        return juce::String (seconds, step < 0.1 ? 2 : (step < 1.0 ? 1 : 0)) + " s";
    }

    void drawPanelTitle (juce::Graphics& g, const Panel& panel, const juce::String& text)
    {
        g.setColour (Colours::text);
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        g.drawText (text, ActivityPlot::left, panel.top - 22, ActivityPlot::columns, 20, juce::Justification::bottomLeft);
    }

    void drawLeftLabel (juce::Graphics& g, int y, const juce::String& text)
    {
        g.setColour (Colours::dimText);
        g.setFont (juce::Font (13.0f));
        g.drawText (text, 0, y - 8, ActivityPlot::left - 8, 16, juce::Justification::centredRight);
    }

    void drawGridLine (juce::Graphics& g, int y)
    {
        g.setColour (Colours::grid);
        g.drawHorizontalLine (y, (float) ActivityPlot::left, (float) ActivityPlot::right);
    }
}

// Minimum and maximum both start at 0, so a column's waveform bar reaches the zero line even where
// its samples all lie on one side of it.
ActivityPlot::ActivityPlot (const Settings& s, juce::int64 lengthInFrames)
    : settings (s),
      length (lengthInFrames),
      waveMin ((size_t) columns, 0.0f),
      waveMax ((size_t) columns, 0.0f),
      levelPower ((size_t) columns, 0.0f),
      reductionDb ((size_t) columns, 0.0f)
{
}

// Scales to 1098 columns and rounds down: in a file of 109800 frames, frame 250 falls in column 2.
// An empty file divides by 1 instead of 0, and frames at or past the length stay in the last
// column.
int ActivityPlot::columnOf (juce::int64 frame) const
{
    return (int) std::min<juce::int64> (columns - 1, frame * columns / std::max<juce::int64> (1, length));
}

// Rounds up where columnOf() rounds down, so the two agree on the borders: with 2000 frames,
// column 1 starts at frame 2 (2000 / 1098 = 1.8), and columnOf() puts frame 1 in column 0 and
// frame 2 in column 1.
juce::int64 ActivityPlot::firstFrameOf (int column) const
{
    return ((juce::int64) column * length + columns - 1) / columns;
}

void ActivityPlot::addInput (const juce::AudioBuffer<float>& block, juce::int64 position)
{
    const auto numSamples = block.getNumSamples();

    // Cuts the block at column borders. With 100 frames per column, a block of 512 at position 250
    // gives its first 50 samples to column 2, then the next 100 to column 3.
    for (int start = 0; start < numSamples;)
    {
        const auto column = columnOf (position + start);
        const auto columnEnd = column + 1 < columns ? firstFrameOf (column + 1) : length;
        // At least one sample is taken each time: past the given length, columnEnd lies behind the
        // current frame and the loop would otherwise stand still.
        const auto end = (int) juce::jlimit<juce::int64> (start + 1, numSamples, columnEnd - position);
        auto low = waveMin[(size_t) column], high = waveMax[(size_t) column];

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (block.getReadPointer (ch, start), end - start);
            low = std::min (low, range.getStart());
            high = std::max (high, range.getEnd());
        }

        waveMin[(size_t) column] = low;
        waveMax[(size_t) column] = high;
        start = end;
    }
}

void ActivityPlot::addBlockEnd (juce::int64 position, int numSamples, float envelope, float reduction)
{
    // With no samples the range below would end at the frame before the block, and could still
    // mark a column.
    if (numSamples <= 0)
        return;

    // A block that spans several columns stands for each of them.
    for (auto column = columnOf (position); column <= columnOf (position + numSamples - 1); ++column)
    {
        levelPower[(size_t) column] = std::max (levelPower[(size_t) column], envelope);
        reductionDb[(size_t) column] = std::max (reductionDb[(size_t) column], reduction);
    }
}

juce::Image ActivityPlot::draw (const juce::String& title, float peakReductionDb, double reducingShare) const
{
    // JUCE's font and glyph caches are shared by every thread that draws text.
    static std::mutex textLock;
    // Held until the image is returned, so plots drawn on several threads take turns.
    const std::scoped_lock lock (textLock);

    // Without a font JUCE draws every word as nothing, and the picture would
    // still look finished.
    if (juce::Font::findAllTypefaceNames().isEmpty())
        throw RenderError ("cannot draw the plot's text: no font is installed (the package fonts-dejavu-core has one)");

    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    // The heading comes first because it fills the whole image; the later steps paint over it, and
    // the time axis comes last so that its ticks cross the curves.
    drawHeading (g, title);
    drawWaveform (g);
    drawLevel (g);
    drawReduction (g, peakReductionDb, reducingShare);
    drawTimeAxis (g);
    return image;
}

void ActivityPlot::drawHeading (juce::Graphics& g, const juce::String& title) const
{
    g.fillAll (Colours::background);

    g.setColour (Colours::text);
    g.setFont (juce::Font (19.0f, juce::Font::bold));
    g.drawText (title, left, 6, columns, 24, juce::Justification::centredLeft);
    g.setColour (Colours::dimText);
    g.setFont (juce::Font (14.0f));
    g.drawText (settings.details, left, 28, columns, 18, juce::Justification::centredLeft);

    for (const auto& panel : { wavePanel, levelPanel, reductionPanel })
    {
        g.setColour (Colours::panel);
        g.fillRect (panel.area());
    }
}

// Full scale to full scale, shaded behind where the processor reduced.
void ActivityPlot::drawWaveform (juce::Graphics& g) const
{
    for (int c = 0; c < columns; ++c)
    {
        if (reductionDb[(size_t) c] > 0.0f)
        {
            g.setColour (Colours::reduction.withAlpha (0.22f));
            g.fillRect (left + c, wavePanel.top, 1, wavePanel.height);
        }
    }

    drawPanelTitle (g, wavePanel, "Input (shaded where the high band is turned down)");
    const auto waveMid = wavePanel.top + wavePanel.height / 2;
    const auto halfHeight = (float) wavePanel.height / 2.0f;

    for (const auto level : { -1.0f, 0.0f, 1.0f })
    {
        // The panel's rows are 72 to 251; a level of -1 would land on 252, just outside, and is
        // pulled back by one.
        const auto y = juce::jlimit (wavePanel.top, wavePanel.bottom() - 1, waveMid - juce::roundToInt (level * halfHeight));
        drawGridLine (g, y);
        drawLeftLabel (g, y, level == 0.0f ? juce::String ("0") : juce::String (level, 1));
    }

    g.setColour (Colours::wave);

    for (int c = 0; c < columns; ++c)
    {
        const auto top = waveMid - juce::roundToInt (juce::jlimit (-1.0f, 1.0f, waveMax[(size_t) c]) * halfHeight);
        const auto bottom = waveMid - juce::roundToInt (juce::jlimit (-1.0f, 1.0f, waveMin[(size_t) c]) * halfHeight);
        // Larger samples have the smaller y: a maximum of 0.5 gives row 117 and a minimum of -0.2
        // row 180, a bar of 63. Silence has no height and still gets one pixel.
        g.fillRect (left + c, top, 1, std::max (1, bottom - top));
    }
}

// The high band's level in dBFS against the threshold, shaded where it is above.
void ActivityPlot::drawLevel (juce::Graphics& g) const
{
    drawPanelTitle (g, levelPanel, "High band level (dBFS) against the threshold");
    // 0 dB is the panel's top at 282 and -90 its bottom at 512, so -45 lies at 397. A smaller y is
    // a louder level.
    const auto levelY = [] (float db) { return (float) levelPanel.top + (0.0f - db) / (0.0f - floorDb) * (float) levelPanel.height; };

    for (const auto db : { 0.0f, -20.0f, -40.0f, -60.0f, -80.0f })
    {
        drawGridLine (g, juce::roundToInt (levelY (db)));
        drawLeftLabel (g, juce::roundToInt (levelY (db)), juce::String ((int) db));
    }

    const auto thresholdY = levelY (settings.thresholdDb);
    juce::Path levelLine;

    for (int c = 0; c < columns; ++c)
    {
        const auto y = levelY (powerToDb (levelPower[(size_t) c]));

        if (y < thresholdY)
        {
            g.setColour (Colours::reduction.withAlpha (0.45f));
            g.fillRect (juce::Rectangle<float> ((float) (left + c), y, 1.0f, thresholdY - y));
        }

        if (c == 0)
            levelLine.startNewSubPath ((float) left, y);
        else
            levelLine.lineTo ((float) (left + c) + 0.5f, y);
    }

    g.setColour (Colours::level);
    g.strokePath (levelLine, juce::PathStrokeType (1.5f));

    const float dashes[] { 8.0f, 5.0f };
    g.setColour (Colours::threshold);
    g.drawDashedLine (juce::Line<float> ((float) left, thresholdY, (float) right, thresholdY), dashes, 2, 2.0f);
    // The label sits on a patch of the panel, just under the line, so the level never runs through it.
    const juce::Rectangle<int> label (right - 150, juce::roundToInt (thresholdY) + 4, 144, 18);
    g.setColour (Colours::panel.withAlpha (0.85f));
    g.fillRect (label);
    g.setColour (Colours::threshold);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText ("threshold " + settings.thresholdText, label, juce::Justification::centredRight);
}

// The gain reduction, growing downwards as meters show it, on a scale that fits its peak.
void ActivityPlot::drawReduction (juce::Graphics& g, float peakReductionDb, double reducingShare) const
{
    // Takes the smallest scale that holds the peak, 24 for a peak of 13.2. Half of each scale is a
    // whole number, so the middle label is exact.
    const auto range = peakReductionDb <= 6.0f ? 6.0f : peakReductionDb <= 12.0f ? 12.0f : peakReductionDb <= 24.0f ? 24.0f
                                                      : peakReductionDb <= 48.0f ? 48.0f : 100.0f;
    juce::String reductionTitle = "Gain reduction (dB): peak " + juce::String (peakReductionDb, 1) + " dB, reducing "
                                + juce::String (juce::roundToInt (reducingShare * 100.0)) + "% of the time";

    if (settings.bypassed)
        reductionTitle = "Gain reduction: none, the processor was bypassed";

    drawPanelTitle (g, reductionPanel, reductionTitle);
    const auto reductionY = [range] (float db) { return (float) reductionPanel.top + juce::jlimit (0.0f, range, db) / range * (float) reductionPanel.height; };

    for (const auto share : { 0.0f, 0.5f, 1.0f })
    {
        const auto y = std::min (reductionPanel.bottom() - 1, juce::roundToInt (reductionY (share * range)));
        drawGridLine (g, y);
        drawLeftLabel (g, y, juce::String (juce::roundToInt (share * range)));
    }

    g.setColour (Colours::reduction);

    // Bars are at least one pixel high, so that a slight reduction still shows.
    for (int c = 0; c < columns; ++c)
        if (reductionDb[(size_t) c] > 0.0f)
            g.fillRect (juce::Rectangle<float> ((float) (left + c), (float) reductionPanel.top, 1.0f,
                                                std::max (1.0f, reductionY (reductionDb[(size_t) c]) - (float) reductionPanel.top)));
}

// Ticks through all three panels, labelled under the last.
void ActivityPlot::drawTimeAxis (juce::Graphics& g) const
{
    const auto seconds = (double) length / settings.sampleRate;
    const auto step = timeStep (seconds);
    g.setFont (juce::Font (13.0f));

    // An empty file gets no ticks, and no division by zero. The small allowance keeps the tick at
    // the very end, which repeated sums of a step like 0.1 can overshoot by a rounding error.
    for (auto t = 0.0; seconds > 0.0 && t <= seconds + 1.0e-9; t += step)
    {
        const auto x = left + (int) std::lround (t / seconds * columns);
        g.setColour (Colours::grid);

        // A tick at the end of the file falls on right, one past the panels' last column, and is
        // moved back onto that column.
        for (const auto& panel : { wavePanel, levelPanel, reductionPanel })
            g.drawVerticalLine (std::min (x, right - 1), (float) panel.top, (float) panel.bottom());

        g.setColour (Colours::dimText);
        g.drawText (timeText (t, step), x - 40, reductionPanel.bottom() + 6, 80, 16, juce::Justification::centred);
    }
}

void ActivityPlot::writePng (const juce::Image& image, const juce::File& file)
{
    OutputFile finished (file, "the plot");
    const auto quoted = "'" + finished.getTarget().getFullPathName().toStdString() + "'";

    {
        // The inner scope closes the stream before commit(), and a throw inside it skips commit().
        juce::FileOutputStream stream (finished.getTemporary());

        if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
            throw RenderError ("cannot write the plot " + quoted);

        // Pushes out buffered bytes, so that a failed write shows in the status before the file is
        // committed.
        stream.flush();

        if (stream.getStatus().failed())
            throw RenderError ("cannot write the plot " + quoted + " (is the disk full?)");
    }

    finished.commit();
}
