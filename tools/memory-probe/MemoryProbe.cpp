// Heap held per plug-in instance: the processor's own share (beyond JUCE's
// parameter classes), an open editor's share (beyond the decoded images that
// every instance shares), and both for many instances in one process.
//
//   tamsel-memory-probe [instances] [--window]     (32 instances by default)
//
// With --window each editor also goes on the desktop as its own window, so
// the window's backing store and the timers' repaints count too (needs an X
// display, such as Xvfb).
// Heap in use is glibc's count of allocated bytes, small and mmapped blocks
// together, read between the phases; tools/memory-probe/measure.sh runs this
// under heaptrack as well, for the process's peak.

#include "ParameterTable.h"
#include "TAMSELAudioProcessor.h"

#if __has_include(<BinaryData.h>)
 #include <BinaryData.h>
 #define TAMSEL_PROBE_HAS_IMAGES 1
#else
 #define TAMSEL_PROBE_HAS_IMAGES 0
#endif

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double processorLimit = 64.0 * 1024.0;
constexpr double editorLimit = 6.0 * 1024.0 * 1024.0;

double heapInUse()
{
    const auto info = mallinfo2();
    return (double) (info.uordblks + info.hblkhd);
}

// A processor with TAMSEL's buses and the same seven parameters in a value
// tree state, and nothing else: what JUCE's own classes cost, to be taken off
// the processor's figure. Mirrors the processor's parameter layout.
class BareProcessor final : public juce::AudioProcessor
{
public:
    BareProcessor()
        : AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          valueTreeState (*this, nullptr, "TAMSELParameters", createParameterLayout())
    {
    }

    const juce::String getName() const override { return "Bare"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::AudioProcessorValueTreeState valueTreeState;
};

// A bare X server has no window manager, so the atoms that JUCE looks up
// "only if they exist" are missing and the first window fails with BadAtom.
// Interning them on a connection of our own, left open, makes them exist.
Display* internWindowManagerAtoms()
{
    auto* display = XOpenDisplay (nullptr);
    if (display != nullptr)
    {
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL" })
            XInternAtom (display, name, False);
        XSync (display, False);
    }
    return display;
}

// Prepared for stereo at 48 kHz and run for one block of noise, as a host
// would before anyone measures it.
std::unique_ptr<TAMSELAudioProcessor> makePreparedProcessor()
{
    auto processor = std::make_unique<TAMSELAudioProcessor>();
    processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, random.nextFloat() * 0.2f - 0.1f);

    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    return processor;
}

// Opens the editor as a host does and paints it once, so that whatever it
// builds on its first paint is counted.
juce::AudioProcessorEditor* openEditor (TAMSELAudioProcessor& processor, bool onDesktop)
{
    auto* editor = processor.createEditorIfNeeded();
    if (editor != nullptr)
    {
        if (onDesktop)
            editor->addToDesktop (0);
        editor->setVisible (true);
        editor->createComponentSnapshot (editor->getLocalBounds());
    }
    return editor;
}

// Resident memory also counts what is not heap, such as a window's shared
// backing store.
double residentBytes()
{
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (double) resident * (double) sysconf (_SC_PAGESIZE);
}

void report (const char* what, double bytes, double limit)
{
    std::printf ("| %s | %.1f KiB |", what, bytes / 1024.0);
    if (limit > 0.0)
        std::printf (" %.0f KiB | %s |\n", limit / 1024.0, bytes <= limit ? "within" : "OVER");
    else
        std::printf (" | |\n");
}

class Probe
{
public:
    Probe (int count, bool windows) : instances (count), onDesktop (windows) {}

    // Everything up to the open editors; the editors' timers then run for a
    // second on the message loop before finish() reads the heap.
    void start()
    {
        const auto initial = heapInUse();

       #if TAMSEL_PROBE_HAS_IMAGES
        for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        {
            int size = 0;
            const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
            const auto image = juce::ImageCache::getFromMemory (data, size);
            if (image.isValid())
            {
                images.push_back (image);
                decodedPixels += (double) image.getWidth() * image.getHeight() * 4.0;
            }
        }
       #endif
        imagesHeap = heapInUse() - initial;

        // JUCE's one-off costs (message thread objects, fonts, look-and-feel)
        // land on the first instance in a process; take them before counting.
        {
            const auto before = heapInUse();
            BareProcessor bare;
            auto processor = makePreparedProcessor();
            std::unique_ptr<juce::AudioProcessorEditor> editor (openEditor (*processor, onDesktop));
            firstInstanceHeap = heapInUse() - before;
        }

        {
            const auto before = heapInUse();
            std::vector<std::unique_ptr<BareProcessor>> bares;
            for (int i = 0; i < instances; ++i)
                bares.push_back (std::make_unique<BareProcessor>());
            bareHeap = (heapInUse() - before) / instances;
        }

        const auto beforeProcessors = heapInUse();
        for (int i = 0; i < instances; ++i)
            processors.push_back (makePreparedProcessor());
        processorHeap = (heapInUse() - beforeProcessors) / instances;

        beforeEditors = heapInUse();
        residentBeforeEditors = residentBytes();
        for (auto& p : processors)
            editors.emplace_back (openEditor (*p, onDesktop));
    }

    void finish()
    {
        for (auto& e : editors)
            if (e != nullptr)
                e->createComponentSnapshot (e->getLocalBounds());

        const auto editorHeap = (heapInUse() - beforeEditors) / instances;
        const auto editorResident = (residentBytes() - residentBeforeEditors) / instances;
        const auto ownHeap = processorHeap - bareHeap;

        std::printf ("Heap per instance, %d instances of TAMSEL in one process (stereo, 48 kHz, editors open and painted%s):\n\n",
                     instances, onDesktop ? ", each in a window of its own" : " off screen");
        std::printf ("| What | Heap | Limit | |\n|---|---:|---:|---|\n");
        report ("Processor, prepared", processorHeap, 0.0);
        report ("Bare processor with the same parameters (JUCE's parameter classes)", bareHeap, 0.0);
        report ("Processor's own share", ownHeap, processorLimit);
        report ("Open editor", editorHeap, editorLimit);
        report ("Shared decoded images (once per process)", imagesHeap, 0.0);
        report ("One-off JUCE and first-instance costs (once per process)", firstInstanceHeap, 0.0);
        std::printf ("\nDecoded image pixels: %.1f KiB in %d images%s.\n", decodedPixels / 1024.0, (int) images.size(),
                     TAMSEL_PROBE_HAS_IMAGES ? "" : " (this build embeds no images)");
        const auto* editor = editors.empty() ? nullptr : editors.front().get();
        std::printf ("Resident memory per open editor (heap and anything else it maps): %.1f KiB.\n", editorResident / 1024.0);
        std::printf ("Editor measured: %s.\n", editor == nullptr ? "none"
                                                : dynamic_cast<const juce::GenericAudioProcessorEditor*> (editor) != nullptr ? "JUCE's generic editor"
                                                                                                                             : "TAMSEL's editor");

        passed = ownHeap <= processorLimit && editorHeap <= editorLimit;

        editors.clear();
        processors.clear();
    }

    bool passed = false;

private:
    const int instances;
    const bool onDesktop;
    std::vector<juce::Image> images;
    double decodedPixels = 0.0;
    double imagesHeap = 0.0, firstInstanceHeap = 0.0, bareHeap = 0.0, processorHeap = 0.0, beforeEditors = 0.0, residentBeforeEditors = 0.0;
    std::vector<std::unique_ptr<TAMSELAudioProcessor>> processors;
    std::vector<std::unique_ptr<juce::AudioProcessorEditor>> editors;
};
} // namespace

int main (int argc, char** argv)
{
    int instances = 32;
    bool windows = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--window") == 0)
            windows = true;
        else
            instances = std::max (1, std::atoi (argv[i]));
    }

    auto* atomsConnection = windows ? internWindowManagerAtoms() : nullptr;

    juce::ScopedJuceInitialiser_GUI juce;
    Probe probe (instances, windows);

    juce::MessageManager::callAsync ([&]
    {
        probe.start();
        juce::Timer::callAfterDelay (1000, [&]
        {
            probe.finish();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
    });
    juce::MessageManager::getInstance()->runDispatchLoop();

    if (atomsConnection != nullptr)
        XCloseDisplay (atomsConnection);

    return probe.passed ? 0 : 1;
}
