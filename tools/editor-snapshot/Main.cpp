// Renders the editor through the processor, with the embedded images, into a
// PNG: default parameters, a de-essed hiss on the meter, the opening pulse
// over and the pointer glow settled in the upper right margin.
#include "ComponentSearch.h"
#include "GRMeter.h"
#include "GlowOverlay.h"
#include "TAMSELAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

namespace
{
// Half a second of loud broadband hiss over a low tone: the kind of signal
// the de-esser exists for, so the meter shows a typical reduction.
void feedSibilance (TAMSELAudioProcessor& processor)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);
    double phase = 0.0;

    for (int block = 0; block < 48; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = (float) (0.3 * std::sin (phase)) + 0.08f * (random.nextFloat() * 2.0f - 1.0f);
            phase += juce::MathConstants<double>::twoPi * 220.0 / sampleRate;

            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, sample);
        }

        processor.processBlock (buffer, midi);
    }
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: tamsel-editor-snapshot <out.png>" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));

    TAMSELAudioProcessor processor;
    feedSibilance (processor);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& editorTimer = dynamic_cast<juce::Timer&> (*editor);
    auto* meter = TestSupport::findChild<GRMeter> (*editor);
    auto* overlay = TestSupport::findChild<GlowOverlay> (*editor);

    if (meter == nullptr || overlay == nullptr)
    {
        std::cerr << "tamsel-editor-snapshot: the editor has no meter or glow overlay" << std::endl;
        return 1;
    }

    // Past the opening animation, with the meter eased onto the engine's value.
    for (int tick = 0; tick < 20; ++tick)
    {
        editorTimer.timerCallback();
        meter->timerCallback();
    }

    // Three seconds of the overlay's own frames: the pulse is over and the
    // pointer glow has settled where the pointer rests.
    overlay->setPointerPosition (0.88f, 0.14f);

    for (int frame = 0; frame < 90; ++frame)
        overlay->timerCallback();

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    editor.reset();

    outFile.deleteFile();
    juce::FileOutputStream stream (outFile);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "tamsel-editor-snapshot: cannot write " << outFile.getFullPathName() << std::endl;
        return 1;
    }

    return 0;
}
