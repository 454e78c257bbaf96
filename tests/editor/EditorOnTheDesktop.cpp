#include "BareXServerAtoms.h"
#include "ComponentSearch.h"
#include "TAMSELAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <stdexcept>

namespace juce
{
    // JUCE's own step of its dispatch loop. The shared code is built without
    // modal loops, so runDispatchLoopUntil is not there to call.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    bool displayAvailable = false;

    // Dispatches messages for the given time, or until done() holds; returns done().
    template <typename Done>
    bool pumpMessagesUntil (Done&& done, int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (! done() && juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);

        return done();
    }

    void pumpMessages (int milliseconds)
    {
        pumpMessagesUntil ([] { return false; }, milliseconds);
    }

    juce::Label& frequencyReadout (juce::Component& editor)
    {
        if (auto* label = TestSupport::findChild<juce::Label> (editor))
            return *label;

        throw std::logic_error ("the editor has no read-out label");
    }
}

// The window of a standalone application opens under a pointer that has not
// moved, here over the knob: the X server reports the pointer entering, JUCE
// passes it on as an enter and a move at that spot. The knob's bubble waits
// for the pointer to move.
TEST (EditorOnTheDesktop, OpeningUnderAStillPointerShowsNoBubbleUntilItMoves)
{
    if (! displayAvailable)
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";

    TAMSELAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const juce::Point<int> origin { 100, 100 };
    const auto knobCentre = origin + juce::Point<int> { 200, 200 };

    juce::Desktop::setMousePosition (knobCentre);
    pumpMessages (100);

    editor->setTopLeftPosition (origin);
    editor->addToDesktop (0);
    editor->setVisible (true);

    pumpMessages (1500); // the opening animation and well past it

    // On a busy machine the X server may map the window without reporting
    // the pointer's entry; then the first move is the entry, which JUCE also
    // passes on as an enter and a move at one spot. Starved of time
    // altogether, it may report no pointer events for seconds, and then
    // there is nothing to see.
    auto entry = knobCentre;
    if (! pumpMessagesUntil ([&] { return editor->isMouseOver (true); }, 3000))
    {
        entry += { 1, 0 };
        juce::Desktop::setMousePosition (entry);
        if (! pumpMessagesUntil ([&] { return editor->isMouseOver (true); }, 10000))
            GTEST_SKIP() << "the X server reported no pointer over the window";

        pumpMessages (200);
    }

    ASSERT_NE (editor->getPeer(), nullptr);
    EXPECT_FALSE (frequencyReadout (*editor).isVisible());

    juce::Desktop::setMousePosition (entry + juce::Point<int> { 2, 0 });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return frequencyReadout (*editor).isVisible(); }, 10000));
    EXPECT_EQ (frequencyReadout (*editor).getText(), "12.0 kHz");

    editor->removeFromDesktop();
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Before JUCE opens its own connection to the display.
    BareXServerAtoms atoms;
    displayAvailable = atoms.hasDisplay();

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
