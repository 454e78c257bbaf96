// Opens and closes the editor 50 times in one process, the way a user
// toggles a plug-in window; run under valgrind, whose leak check covers what
// JUCE's leak detector only reports in debug builds.
#include "TAMSELAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    TAMSELAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    for (int opening = 0; opening < 50; ++opening)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto& timer = dynamic_cast<juce::Timer&> (*editor);

        for (int tick = 0; tick < 3; ++tick)
            timer.timerCallback();

        // Painting the whole window, overlay included, once is enough to
        // build every cached image; later openings reuse the code paths.
        if (opening == 0)
            editor->createComponentSnapshot (editor->getLocalBounds());
    }

    return 0;
}
