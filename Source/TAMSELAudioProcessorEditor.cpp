/*
 * Draws a fixed-size square face and turns pointer gestures on it into parameter changes. Two
 * unseen sliders, tied to the threshold and frequency parameters by attachments, hold the values:
 * painting and the value bubbles read them, while drags and presets write them with notification
 * so that the parameters follow. The filter mode has no slider and goes straight to its parameter.
 * A timer moves everything else: each tick feeds the meter, places the bubbles, advances the
 * opening animation, updates the glow layer and asks for a repaint. Mouse handlers mostly set
 * flags and values, which the next tick and paint pick up.
 */
#include "TAMSELAudioProcessorEditor.h"

#include "BinaryData.h"
#include "EditorLayout.h"
#include "FaceFrameRate.h"
#include "ParameterTable.h"

#include <cmath>

namespace
{
namespace Layout = EditorLayout;

// Counted in timer ticks, so the animation's length in time follows the timer's interval.
constexpr int introFrames = 15;
// Near the bottom of the range the slider's own limit cuts the drop short: a parameter at -75 dB
// asks for -84, and the slider stands at -80 until the animation rises past it.
constexpr float introThresholdDrop = 9.0f;    // dB below the parameter at opening
constexpr float introFrequencyDrop = 1200.0f; // Hz below the parameter at opening

const juce::Colour white { 0xffffffff };
const juce::Colour transparent { 0x00000000 };
const juce::Colour fallbackBackground { 0xfff0ebe5 };
const juce::Colour fallbackText { 0xffff0000 };
const juce::Colour bubbleFill { 0xd95a4632 };

constexpr auto& voicings = FactoryPresets::voicings;
constexpr int numVoicings = (int) voicings.size();

// Shared by the bubbles' measuring and drawing, so that a width computed by readoutWidth fits the
// text that is painted later.
juce::Font readoutFont() { return juce::Font (Layout::readoutFontHeight, juce::Font::plain); }

juce::Image loadImage (const void* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

// Resamples once, so that painting at scale 1 is a plain copy instead of a rescale on every timer
// tick. An invalid image gives an invalid result, which paint tests for.
juce::Image scaledToFace (const juce::Image& image)
{
    if (! image.isValid())
        return {};

    juce::Image scaled (juce::Image::ARGB, Layout::faceSize, Layout::faceSize, true);
    juce::Graphics g (scaled);
    g.drawImage (image, scaled.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    return scaled;
}

// Position within the slider's range, linear in the parameter's own unit
// (the parameter's skew is deliberately not applied to the face).
float sliderPosition (const juce::Slider& slider)
{
    // A threshold of -38 in the range -80 to -10 gives 42 / 70 = 0.6. The range must not be empty,
    // so the attachments have to set it before this is called.
    const auto range = slider.getRange();
    return (float) ((slider.getValue() - range.getStart()) / (range.getEnd() - range.getStart()));
}

void setUpButton (juce::TextButton& button, juce::LookAndFeel& lookAndFeel, juce::Rectangle<int> bounds)
{
    // The button keeps a pointer without owning the object, which is why the editor's destructor
    // takes it back. The transparent colours below let the artwork behind the button show.
    button.setLookAndFeel (&lookAndFeel);
    button.setColour (juce::TextButton::buttonColourId, transparent);
    button.setColour (juce::TextButton::buttonOnColourId, transparent);
    button.setColour (juce::ComboBox::outlineColourId, transparent);
    button.setColour (juce::TextButton::textColourOffId, white);
    button.setColour (juce::TextButton::textColourOnId, white.brighter (0.2f));
    button.setBounds (bounds);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void setUpReadout (juce::Label& label)
{
    label.setFont (readoutFont());
    // The label itself shows nothing: it only holds the text and the bounds, and drawReadoutBubble
    // paints both from the editor's paint.
    label.setColour (juce::Label::textColourId, transparent);
    label.setColour (juce::Label::backgroundColourId, transparent);
    label.setJustificationType (juce::Justification::centred);
    // Pointer events pass through to the editor, so a bubble that appears under the pointer
    // neither ends the hover nor swallows a press.
    label.setInterceptsMouseClicks (false, false);
}
} // namespace

//==============================================================================
void TAMSELAudioProcessorEditor::PresetButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                                                const juce::Colour&, bool, bool shouldDrawButtonAsDown)
{
    // An idle button draws no background at all, so only a press puts a faint highlight over the
    // artwork.
    if (! shouldDrawButtonAsDown)
        return;

    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    g.setColour (white.withAlpha (0.1f));
    // A corner radius of half the button's height rounds the ends completely.
    g.fillRoundedRectangle (0.0f, 1.75f, juce::jmax (0.0f, w), juce::jmax (0.0f, h - 1.5f), h / 2.0f);
}

juce::Font TAMSELAudioProcessorEditor::PresetButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (12.0f, juce::Font::bold);
}

// JUCE's standard text-button layout, except that the colour follows the
// pressed state rather than the toggle state and the text sits 1 px lower.
void TAMSELAudioProcessorEditor::PresetButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                                                          bool, bool shouldDrawButtonAsDown)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (button.findColour (shouldDrawButtonAsDown ? juce::TextButton::textColourOnId
                                                           : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const int w = button.getWidth();
    const int h = button.getHeight();
    // A low button gets a smaller indent so that some height is left for the text: 10 px high
    // gives 3, while anything from about 13 px up gives the full 4.
    const int yIndent = juce::jmin (4, juce::roundToInt ((float) h * 0.3f));
    const int cornerSize = juce::jmin (h, w) / 2;
    // For the 12 px font this is 7.2, rounded to 7, and it caps both side indents. A button 100
    // wide and 24 high has a corner size of 12, so each side asks for 2 + 12 / 2 = 8, gets 7, and
    // leaves 86 px for the text.
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = w - leftIndent - rightIndent;

    // A button narrower than its two indents has no room left, so nothing is drawn.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent + 1, textWidth, h - yIndent * 2,
                          juce::Justification::centred, 2);
}

//==============================================================================
TAMSELAudioProcessorEditor::TAMSELAudioProcessorEditor (TAMSELAudioProcessor& p)
    : AudioProcessorEditor (p), audioProcessor (p), vBlankFallback (*this)
{
    backgroundImage = loadImage (BinaryData::TAMSEL_BG_png, BinaryData::TAMSEL_BG_pngSize);
    knobIndicatorImage = loadImage (BinaryData::knob_line_indicator_tamsel_png, BinaryData::knob_line_indicator_tamsel_pngSize);
    thresholdHandleImage = loadImage (BinaryData::threshold_slider_handle_6_png, BinaryData::threshold_slider_handle_6_pngSize);

    // Comes before the glow overlay is placed further down, because getLocalBounds is empty until
    // the editor has a size.
    setSize (Layout::faceSize, Layout::faceSize);

    scaledBackgroundImage = scaledToFace (backgroundImage);

    // Only the name is shown here. The preset's values are not applied, so opening the editor
    // leaves the parameters as the host or a restored state set them.
    presetButton.setButtonText (presetName (currentPreset));
    setUpButton (presetButton, presetButtonLookAndFeel, Layout::presetButton.toRectangle());
    presetButton.onClick = [this] { selectNextPreset(); };
    addAndMakeVisible (presetButton);

    // No text: its face is the filter-mode icon that paint draws beneath it.
    setUpButton (filterModeButton, presetButtonLookAndFeel, Layout::filterModeButton.toRectangle());
    filterModeButton.onClick = [this] { toggleFilterMode(); };
    addAndMakeVisible (filterModeButton);

    grMeter.setBounds (Layout::meter.toRectangle());
    addAndMakeVisible (grMeter);

    // Never sized, so never seen or hit: range, step and skew come from the
    // parameters through the attachments.
    addChildComponent (thresholdSlider);
    addChildComponent (frequencySlider);

    // Creating an attachment gives its slider the parameter's range and current value, so both
    // must exist before the opening animation reads its targets from the sliders.
    auto& state = audioProcessor.valueTreeState;
    thresholdAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, ParameterIds::threshold, thresholdSlider);
    frequencyAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, ParameterIds::frequency, frequencySlider);

    // Hidden until the pointer asks for them.
    for (auto* readout : { &frequencyReadout, &thresholdReadout })
    {
        setUpReadout (*readout);
        addChildComponent (*readout);
    }

    glowMaskImage = loadImage (BinaryData::TAMSEL_glow_mask_png, BinaryData::TAMSEL_glow_mask_pngSize);

    glowOverlay = std::make_unique<GlowOverlay> (GlowSettings {});
    glowOverlay->setMaskImage (glowMaskImage);
    // Added last, so it lies in front of every other child.
    addAndMakeVisible (*glowOverlay);
    glowOverlay->setBounds (getLocalBounds());
    glowOverlay->triggerPulse();

    // The opening animation only moves the sliders: the parameters keep their values.
    introThresholdTarget = (float) thresholdSlider.getValue();
    introFrequencyTarget = (float) frequencySlider.getValue();
    // Without notification the attachments do not hear of the change. With parameters at -38 dB
    // and 12000 Hz the sliders start at -47 dB and 10800 Hz, while the sound stays as it was.
    thresholdSlider.setValue (introThresholdTarget - introThresholdDrop, juce::dontSendNotification);
    frequencySlider.setValue (introFrequencyTarget - introFrequencyDrop, juce::dontSendNotification);

    // Started last, since the callback uses the overlay, the sliders and the animation targets
    // without checking that they are set up.
    startTimer (FaceFrameRate::timerIntervalMs);
}

TAMSELAudioProcessorEditor::~TAMSELAudioProcessorEditor()
{
    // First, so that no tick reaches an editor that is already partly taken down.
    stopTimer();
    // The buttons must let go of the look-and-feel before it is destroyed, as JUCE requires of any
    // component that was given one.
    presetButton.setLookAndFeel (nullptr);
    filterModeButton.setLookAndFeel (nullptr);
    // Declared before their sliders, so they must go while the sliders still exist.
    thresholdAttachment.reset();
    frequencyAttachment.reset();
    juce::ImageCache::releaseUnusedImages();
}

//==============================================================================
juce::String TAMSELAudioProcessorEditor::presetName (int index)
{
    // The check exists in debug builds only, so callers must keep the index within the table;
    // selectNextPreset does so by wrapping.
    jassert (juce::isPositiveAndBelow (index, numVoicings));
    return voicings[(size_t) index].name;
}

// Writes through the sliders with synchronous notification, so the attachments have updated both
// parameters when this returns. During the opening animation the next tick moves the sliders
// again, but the parameters keep the preset, and the animation's last frame reads them back.
void TAMSELAudioProcessorEditor::applyPreset (int index)
{
    jassert (juce::isPositiveAndBelow (index, numVoicings));
    frequencySlider.setValue (voicings[(size_t) index].frequencyHz, juce::sendNotificationSync);
    thresholdSlider.setValue (voicings[(size_t) index].thresholdDb, juce::sendNotificationSync);
    repaint();
}

void TAMSELAudioProcessorEditor::selectNextPreset()
{
    // Wraps from the last voicing to the first: with three of them, index 2 is followed by (2 + 1)
    // % 3 = 0.
    currentPreset = (currentPreset + 1) % numVoicings;
    applyPreset (currentPreset);
    presetButton.setButtonText (presetName (currentPreset));
}

void TAMSELAudioProcessorEditor::toggleFilterMode()
{
    // Dereferenced without a test because the identifier has a row in the parameter table;
    // removing that row would make this a null pointer.
    auto& parameter = *audioProcessor.valueTreeState.getParameter (ParameterIds::filterMode);
    // The value is normalised, and for a choice of two items 0 is the first and 1 the second, so
    // comparing with 0.5 and writing the opposite end swaps them. The host is told, so it can
    // record the change.
    parameter.setValueNotifyingHost (parameter.getValue() > 0.5f ? 0.0f : 1.0f);
    repaint();
}

//==============================================================================
int TAMSELAudioProcessorEditor::readoutWidth (const juce::String& text)
{
    // Rounded up so that the last character is not squeezed: a text 41.2 px wide counts as 42
    // before the padding is added.
    return (int) std::ceil (readoutFont().getStringWidthFloat (text)) + Layout::readoutPadding;
}

void TAMSELAudioProcessorEditor::timerCallback()
{
    // Only channel 0 is shown; the processor's copy is 0 until it has a record.
    grMeter.setGainReduction (audioProcessor.getMeterGainDb());

    placeReadouts();

    if (introAnimationActive)
        advanceOpeningAnimation();

    // Relaxed order is enough because the flag stands alone: nothing else is read on the strength
    // of it.
    glowOverlay->setSignalPresent (audioProcessor.signalPresent.load (std::memory_order_relaxed));
    // The overlay holds a pointer outside the editor to its nearest edge.
    const auto mouse = getMouseXYRelative();
    // Polled on each tick instead of taken from mouseMove, which the editor does not receive while
    // the pointer is over one of its buttons or outside it. Left of the editor the fraction is
    // negative.
    glowOverlay->setPointerPosition ((float) mouse.x / (float) getWidth(), (float) mouse.y / (float) getHeight());

    // The sliders have no visible area, so a change that comes from the host repaints nothing by
    // itself; this call is what makes it show on the face.
    repaint();
}

// A shown bubble reads the value the face shows now, which the opening
// animation or the host may have moved since the pointer event.
void TAMSELAudioProcessorEditor::placeReadouts()
{
    if (showFrequencyReadout)
    {
        updateFrequencyReadoutText();
        // Measured anew each time because the text changes length, for instance from "9.9 kHz" to
        // "10.0 kHz", and the bubble has to stay centred on the knob.
        const auto w = readoutWidth (frequencyReadout.getText());
        const auto x = Layout::knobArea.centreX() - (float) w / 2.0f;
        // The indicator is drawn at half size, so a quarter of the image's height is the distance
        // from its centre to its top edge: an 80 px image is drawn 40 high and reaches 20 up. The
        // lift is added on top of that.
        const auto y = Layout::knobArea.centreY() - (float) knobIndicatorImage.getHeight() / 4.0f - Layout::frequencyReadoutLift;
        frequencyReadout.setBounds ((int) x, (int) y, w, Layout::readoutHeight);
    }

    frequencyReadout.setVisible (showFrequencyReadout);

    if (showThresholdReadout)
    {
        updateThresholdReadoutText();
        const auto w = readoutWidth (thresholdReadout.getText());
        // The handle too is drawn at half size, so this starts from its right edge and moves back
        // by the shift. The y below starts from its top edge, which makes the bubble travel with
        // the handle.
        const auto x = Layout::faderX + (float) thresholdHandleImage.getWidth() / 4.0f - Layout::thresholdReadoutShiftX;
        const auto y = thresholdHandleY() - (float) thresholdHandleImage.getHeight() / 4.0f - Layout::thresholdReadoutLift;
        thresholdReadout.setBounds ((int) x, (int) y, w, Layout::readoutHeight);
    }

    thresholdReadout.setVisible (showThresholdReadout);
}

// One step of a movement that starts fast and slows towards its end. At frame 5 of 15, p is 1/3
// and e is 1 - (2/3)² = 5/9, so the threshold slider has regained 5 of its 9 dB; at frame 15, e is
// 1 and both sliders reach their targets.
void TAMSELAudioProcessorEditor::advanceOpeningAnimation()
{
    ++introFrame;
    const auto p = (float) introFrame / (float) introFrames;
    const auto e = 1.0f - (1.0f - p) * (1.0f - p);
    thresholdSlider.setValue (e * introThresholdDrop + (introThresholdTarget - introThresholdDrop), juce::dontSendNotification);
    frequencySlider.setValue (e * introFrequencyDrop + (introFrequencyTarget - introFrequencyDrop), juce::dontSendNotification);

    // Clearing the flag makes this a one-time run, since the timer calls this method only while it
    // is set.
    if (introFrame >= introFrames)
    {
        introAnimationActive = false;

        // End on the parameters as they are now: a preset, a drag or the host
        // may have changed them while the animation overwrote the sliders.
        auto& state = audioProcessor.valueTreeState;
        // The raw value is in the parameter's own unit, as the slider's is, so it needs no
        // conversion. No notification, because the slider is following the parameter here.
        thresholdSlider.setValue (state.getRawParameterValue (ParameterIds::threshold)->load(), juce::dontSendNotification);
        frequencySlider.setValue (state.getRawParameterValue (ParameterIds::frequency)->load(), juce::dontSendNotification);
    }
}

//==============================================================================
void TAMSELAudioProcessorEditor::paint (juce::Graphics& g)
{
    // An opaque base, so that no transparent pixel of the artwork lets through what lies behind
    // the editor.
    g.fillAll (white);

    // A scaled context (a high-density display) gets the full-size artwork.
    if (scaledBackgroundImage.isValid() && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f)
    {
        g.drawImageAt (scaledBackgroundImage, 0, 0);
    }
    else if (backgroundImage.isValid())
    {
        g.drawImage (backgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    else
    {
        // Without the artwork the face says so in plain sight, while the controls below are still
        // drawn and keep working.
        g.fillAll (fallbackBackground);
        g.setColour (fallbackText);
        g.drawText ("BACKGROUND PNG NOT FOUND", getLocalBounds(), juce::Justification::centred, true);
    }

    // Drawn from back to front, with the bubbles last so that they cover the handle and the knob.
    // Child components are painted after this method, so the glow overlay lies over the bubbles as
    // well.
    drawThresholdHandle (g);
    drawFrequencyKnob (g);
    drawFilterModeIcon (g);

    // The flag changes at once in the mouse handlers, but the label is placed and made visible
    // only on the next tick. Testing both keeps a bubble from flashing up at its previous
    // position, and hides it as soon as the flag is cleared.
    if (showFrequencyReadout && frequencyReadout.isVisible())
        drawReadoutBubble (g, frequencyReadout);

    if (showThresholdReadout && thresholdReadout.isVisible())
        drawReadoutBubble (g, thresholdReadout);
}

void TAMSELAudioProcessorEditor::drawThresholdHandle (juce::Graphics& g)
{
    if (! thresholdHandleImage.isValid())
        return;

    const auto w = (float) thresholdHandleImage.getWidth();
    const auto h = (float) thresholdHandleImage.getHeight();
    const auto centreY = thresholdHandleY();
    // Halves the image and centres it on the fader's x and the handle's y: an image 60 wide is
    // drawn 30 wide, starting 15 left of faderX. The casts cut to whole pixels.
    g.drawImage (thresholdHandleImage,
                 (int) (Layout::faderX - (w * 0.5f) * 0.5f), (int) (centreY - (h * 0.5f) * 0.5f),
                 (int) (w * 0.5f), (int) (h * 0.5f),
                 0, 0, thresholdHandleImage.getWidth(), thresholdHandleImage.getHeight());
}

void TAMSELAudioProcessorEditor::drawFrequencyKnob (juce::Graphics& g)
{
    if (! knobIndicatorImage.isValid())
        return;

    const auto w = (float) knobIndicatorImage.getWidth();
    const auto h = (float) knobIndicatorImage.getHeight();
    const auto angle = sliderPosition (frequencySlider) * Layout::knobAngleRange + Layout::knobAngleStart;
    // The order matters: halve the image, move its centre to the origin, turn it, then carry it to
    // the knob. An image 200 wide becomes 100 wide, so its centre moves by 200 / 4 = 50. Turned
    // before that move, it would swing around its corner.
    const auto transform = juce::AffineTransform::scale (0.5f)
                               .translated (-w / 4.0f, -h / 4.0f)
                               .rotated (angle)
                               .translated (Layout::knobArea.centreX(), Layout::knobArea.centreY() + Layout::knobCentreDrop);
    g.drawImageTransformed (knobIndicatorImage, transform);
}

void TAMSELAudioProcessorEditor::drawFilterModeIcon (juce::Graphics& g)
{
    // Read from the parameter on every paint, so a mode changed by the host shows without any
    // listener.
    const auto& parameter = *audioProcessor.valueTreeState.getParameter (ParameterIds::filterMode);
    const auto bounds = filterModeButton.getBounds().toFloat();
    const auto cx = bounds.getCentreX();
    const auto cy = bounds.getCentreY() + 1.0f;

    juce::Path icon;
    // Both shapes start at this lower left point. The y axis points down, so cy + 3 is the foot
    // and cy - 3 the top of an icon 6 px high.
    icon.startNewSubPath (cx - 9.0f, cy + 3.0f);

    if (parameter.getValue() > 0.5f)
    {
        // Highpass: a rising slope with a flat top.
        icon.lineTo (cx + 2.25f, cy - 3.0f);
        icon.lineTo (cx + 7.2f, cy - 3.0f);
    }
    else
    {
        // Bandpass: a trapezoid open at the bottom.
        icon.lineTo (cx - 2.7f, cy - 3.0f);
        icon.lineTo (cx + 2.7f, cy - 3.0f);
        icon.lineTo (cx + 9.0f, cy + 3.0f);
    }

    g.setColour (white);
    g.strokePath (icon, juce::PathStrokeType (1.5f));
}

void TAMSELAudioProcessorEditor::drawReadoutBubble (juce::Graphics& g, const juce::Label& label)
{
    // The label is a direct child of the editor, so its bounds are already in the coordinates that
    // paint uses.
    const auto r = label.getBounds().toFloat();
    g.setColour (bubbleFill);
    g.fillRoundedRectangle (r, Layout::readoutCornerSize);
    g.setColour (white);
    g.setFont (readoutFont());
    g.drawText (label.getText(), r, juce::Justification::centred, true);
}

//==============================================================================
float TAMSELAudioProcessorEditor::thresholdHandleY() const
{
    return Layout::faderHandleY (sliderPosition (thresholdSlider));
}

// The way back from a handle position to a value, used by presses and drags. The top of the travel
// is the top of the range: a quarter of the travel down gives t = 0.75, and -80 + 0.75 * 70 =
// -27.5 dB. A y beyond either end is held to that end. The synchronous notification carries the
// value on to the parameter.
void TAMSELAudioProcessorEditor::setThresholdFromHandleY (float handleY)
{
    const auto range = thresholdSlider.getRange();
    const auto y = juce::jlimit (Layout::faderTopY, Layout::faderBottomY, handleY);
    const auto t = 1.0f - (y - Layout::faderTopY) / Layout::faderTravel;
    thresholdSlider.setValue (range.getStart() + t * range.getLength(), juce::sendNotificationSync);
}

void TAMSELAudioProcessorEditor::updateFrequencyReadoutText()
{
    // The range starts at 1 kHz, so the text is always in kHz.
    const auto v = (float) frequencySlider.getValue();
    // 12340 Hz reads "12.3 kHz".
    frequencyReadout.setText (juce::String ((double) (v / 1000.0f), 1) + " kHz", juce::dontSendNotification);
}

void TAMSELAudioProcessorEditor::updateThresholdReadoutText()
{
    thresholdReadout.setText (juce::String ((double) (float) thresholdSlider.getValue(), 1) + " dB", juce::dontSendNotification);
}

bool TAMSELAudioProcessorEditor::isInKnobArea (juce::Point<float> p)
{
    // The whole rectangle responds, not just the drawn outline of the knob.
    return Layout::knobArea.toRectangle().contains (p);
}

bool TAMSELAudioProcessorEditor::isInFaderArea (juce::Point<float> p)
{
    return Layout::faderArea.toRectangle().contains (p);
}

bool TAMSELAudioProcessorEditor::isInLogoArea (juce::Point<int> p)
{
    return Layout::logoArea.toRectangle().contains (p);
}

void TAMSELAudioProcessorEditor::mouseEnter (const juce::MouseEvent& e)
{
    // Remembered so that mouseMove can tell a real movement from an event that merely reports the
    // place of entry.
    pointerAtEntry = e.position;
}

void TAMSELAudioProcessorEditor::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (isInLogoArea (e.getPosition()) ? juce::MouseCursor::PointingHandCursor
                                                   : juce::MouseCursor::NormalCursor);

    // A pointer that is resting on a control when it enters therefore opens no bubble until it
    // moves. The cursor shape has been set by then, as it should match the place even without a
    // movement.
    if (pointerAtEntry == e.position)
        return;

    // Once empty it matches no position, so passing over the point of entry again counts as a
    // movement.
    pointerAtEntry.reset();

    // A drag in progress keeps the bubble of its own control as it is.
    if (isInKnobArea (e.position) && ! isDraggingFrequency)
    {
        showFrequencyReadout = ! isDraggingThreshold;

        if (showFrequencyReadout)
            updateFrequencyReadoutText();
    }
    else if (! isDraggingFrequency)
    {
        showFrequencyReadout = false;
    }

    // Tested on its own and not as an alternative to the knob, so hovering where the two areas
    // overlap can show both bubbles.
    if (isInFaderArea (e.position) && ! isDraggingFrequency)
    {
        if (! isDraggingThreshold)
        {
            showThresholdReadout = true;
            updateThresholdReadoutText();
        }
    }
    else if (! isDraggingThreshold)
    {
        showThresholdReadout = false;
    }

    repaint();
}

void TAMSELAudioProcessorEditor::mouseExit (const juce::MouseEvent&)
{
    // A drag may leave the editor and still goes on, so its bubble stays until mouseUp hides it.
    if (isDraggingFrequency || isDraggingThreshold)
        return;

    showFrequencyReadout = false;
    showThresholdReadout = false;
    repaint();
}

void TAMSELAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // The knob is tested first, so it wins where the two areas overlap.
    if (isInKnobArea (e.position))
    {
        isDraggingFrequency = true;
        // A press on the knob changes no value; it only sets the point that the first drag event
        // measures from.
        dragStartY = e.position.y;
        showFrequencyReadout = true;
        updateFrequencyReadoutText();
    }
    else if (isInFaderArea (e.position))
    {
        isDraggingThreshold = true;
        showThresholdReadout = true;

        // Taken before a possible jump, since both the distance test and the case without a jump
        // need the handle's place at the press.
        const auto handleY = thresholdHandleY();
        dragStartY = e.position.y;

        if (std::abs (e.position.y - handleY) > Layout::faderJumpDistance)
        {
            // A press far from the handle brings it to the pointer at once. The start position
            // below is limited in the same way as the value, so that the drag goes on from where
            // the handle really stands.
            setThresholdFromHandleY (e.position.y);
            dragStartHandleY = juce::jlimit (Layout::faderTopY, Layout::faderBottomY, e.position.y);
        }
        else
        {
            // A press close to the handle leaves the value alone and keeps the offset: pressed at
            // 203 with the handle at 200, a drag to 213 puts it at 213 - 203 + 200 = 210.
            dragStartHandleY = handleY;
        }

        updateThresholdReadoutText();
        repaint();
    }
}

void TAMSELAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    // At most one of the two flags is set, because mouseDown picks one control and mouseUp clears
    // both.
    if (isDraggingFrequency)
    {
        // Relative to the previous event, so a drag past either end turns back at once.
        const auto range = frequencySlider.getRange();
        // Upward movement raises the frequency, as y grows downwards. Each pixel is worth the same
        // share of the whole range in Hz, whatever the current value, and the slider holds the
        // result within its range.
        frequencySlider.setValue (frequencySlider.getValue() + range.getLength() * (dragStartY - e.position.y) * Layout::knobDragPerPixel,
                                  juce::sendNotificationSync);
        dragStartY = e.position.y;
        updateFrequencyReadoutText();
    }
    else if (isDraggingThreshold)
    {
        // Relative to the press, so the handle follows the pointer one to one.
        setThresholdFromHandleY (e.position.y - dragStartY + dragStartHandleY);
        updateThresholdReadoutText();
    }
    else
    {
        // The press began outside both controls, so there is nothing to move or redraw.
        return;
    }

    repaint();
}

void TAMSELAudioProcessorEditor::mouseUp (const juce::MouseEvent& e)
{
    // Acts on the place of release, and does nothing when no function has been set for opening the
    // page.
    if (isInLogoArea (e.getPosition()) && openPluginsPage != nullptr)
        openPluginsPage (juce::URL (TAMSEL_PLUGINS_PAGE_URL));

    // Cleared whichever control was held. The bubble goes even if the pointer is still over its
    // control, and the next mouseMove there brings it back.
    isDraggingFrequency = false;
    isDraggingThreshold = false;
    showFrequencyReadout = false;
    showThresholdReadout = false;
    repaint();
}
