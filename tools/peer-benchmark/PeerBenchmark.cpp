// Side-by-side CPU cost of TAMSEL's built VST3 as a host runs it (through
// JUCE's VST3 hosting classes, in tamsel-hosted-timer), its engine alone, the
// plain reading of its formulas and two de-essers shipped by Debian, each
// hosted in memory and fed the same stereo voice in 512-frame blocks. Prints
// a markdown table.
//
//   tamsel-peer-benchmark [--runs N] [--minutes M] [--input voice.wav]

#include "DeEsserEngine.h"
#include "PlainDeEsser.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <ladspa.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Measures the thread CPU time several de-essers spend on the same looped stereo voice and prints
// medians relative to the hosted plug-in. main makes or loads the Material and hands it to
// Comparison, which takes it through each Scenario. There Harness copies one block at a time into
// a scratch buffer and drives the in-process processors through the Candidate interface, while
// HostedPlugin times the built VST3 in a child process fed by temporary files. The processor
// objects live on between runs, so each run begins with start, and the two plug-in wrappers need
// stop before the next one. Printing relies on both scenarios having been measured.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

// Keeps the compiler from dropping work whose result nothing reads.
template <typename T>
inline void keep (T* p) { asm volatile ("" : : "r"(p) : "memory"); }

// CPU time charged to the calling thread alone. Waiting is not counted, and neither is work done
// on other threads. The starting point is of no interest, so callers use the difference between
// two readings.
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

//==============================================================================
// The material: a loop of stereo voice at 48 kHz.
struct Material
{
    // Both channels hold the same non-zero number of samples: length reads the first one only, and
    // Harness::load takes a remainder by it.
    std::array<std::vector<float>, numChannels> channels;
    std::string description;

    size_t length() const { return channels[0].size(); }
};

// Two-pole resonator, used to shape the synthetic voice.
struct Resonator
{
    float b0 = 0, a1 = 0, a2 = 0, y1 = 0, y2 = 0;

    // The pole radius r follows from the bandwidth: 90 Hz at 48 kHz gives exp(-0.00589), about
    // 0.994. A positive bandwidth keeps r below 1 and the filter stable. Scaling the input by 1 -
    // r offsets the gain, which grows as the poles near the unit circle.
    Resonator (double f, double bandwidth)
    {
        const auto r = std::exp (-juce::MathConstants<double>::pi * bandwidth / sampleRate);
        a1 = (float) (-2.0 * r * std::cos (2.0 * juce::MathConstants<double>::pi * f / sampleRate));
        a2 = (float) (r * r);
        b0 = (float) (1.0 - r);
    }

    // The last two outputs are kept between calls, so one object serves one signal, whose samples
    // must arrive in order.
    float operator() (float x)
    {
        const auto y = b0 * x - a1 * y1 - a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

using Uniform = std::uniform_real_distribution<float>;

// A voiced vowel: a glottal pulse train through three formants, its pitch
// falling a little and wavering, under an arch. The pulse train's phase runs
// on from vowel to vowel.
void writeVowel (float* out, size_t n, std::mt19937& random, Uniform& uniform, double& phase)
{
    static constexpr std::array<std::array<double, 3>, 4> formants {{ { 730, 1090, 2440 }, { 270, 2290, 3010 }, { 570, 840, 2410 }, { 440, 1020, 2240 } }};
    // One formant set is picked for the whole vowel, and new filters start it from silence.
    const auto& f = formants[(size_t) std::uniform_int_distribution<int> (0, 3) (random)];
    Resonator r1 (f[0], 90), r2 (f[1], 110), r3 (f[2], 170);
    // The base pitch lies between 100 and 180 Hz.
    const auto f0 = 100.0 + 80.0 * std::uniform_real_distribution<double> (0.0, 1.0) (random);

    for (size_t i = 0; i < n; ++i)
    {
        const auto t = (double) i / (double) n;
        // phase counts cycles, so each sample adds the current pitch divided by the sample rate:
        // at 120 Hz that is 0.0025, a pulse every 400 samples. The pitch factor slides from 1.04
        // to 0.96 over the vowel, with a 5.5 Hz waver of 3 Hz either way on top.
        phase += (f0 * (1.0 + 0.08 * (0.5 - t)) + 3.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 5.5 * (double) i / sampleRate)) / sampleRate;
        // This test has to come before the whole cycle is removed below, or no pulse would fire.
        // The step stays far below one cycle, so a period gives a single pulse, one sample long.
        const auto pulse = phase >= 1.0 ? 1.0f : 0.0f;
        phase -= std::floor (phase);
        const auto x = pulse + 0.02f * uniform (random);
        const auto shaped = r1 (x) + 0.6f * r2 (x) + 0.3f * r3 (x);
        // The half-sine arch starts at zero and returns close to it, so neighbouring sounds join
        // without a click.
        out[i] = 0.9f * (float) std::sin (juce::MathConstants<double>::pi * t) * shaped;
    }
}

// An "s" or "sh": two bands of noise around the centre, under a rounded arch.
void writeHiss (float* out, size_t n, double centre, std::mt19937& random, Uniform& uniform)
{
    // A 7000 Hz centre puts the second band at 11200 Hz, a 4500 Hz centre at 7200 Hz. Both bands
    // are driven by the same noise sample below.
    Resonator band1 (centre, 5000), band2 (centre * 1.6, 7000);
    const auto level = 0.5f + 1.5f * std::uniform_real_distribution<float> (0.0f, 1.0f) (random);

    for (size_t i = 0; i < n; ++i)
    {
        const auto t = (double) i / (double) n;
        // t stays below 1, so the sine does not go negative and the power is defined. An exponent
        // under 1 steepens the flanks and broadens the top: a sine of 0.5 becomes about 0.62.
        const auto envelope = (float) std::pow (std::sin (juce::MathConstants<double>::pi * t), 0.7);
        const auto noise = uniform (random);
        out[i] = level * envelope * (band1 (noise) + 0.7f * band2 (noise));
    }
}

// A "t": a burst of noise dying away.
void writeBurst (float* out, size_t n, std::mt19937& random, Uniform& uniform)
{
    // The peak level starts at 0.3 and falls by a factor of exp(-6), to about 0.0007, whatever the
    // length of the burst.
    for (size_t i = 0; i < n; ++i)
        out[i] = 0.3f * (float) std::exp (-6.0 * (double) i / (double) n) * uniform (random);
}

// Syllables of voiced vowels, hissed "s" and "sh" sounds (noise bands centred
// near 7 and 4.5 kHz, which reach well past 12 kHz), short "t" bursts and
// pauses with a noise floor. The right channel is the same voice a little
// quieter and 0.3 ms later, as from a second microphone.
Material synthesiseVoice (double seconds)
{
    const auto total = (size_t) (seconds * sampleRate);
    std::vector<float> voice (total, 0.0f);
    // The fixed seed makes the material repeatable from one launch to the next. All sounds draw
    // from this one generator, so adding, removing or reordering a draw changes everything that
    // follows it, and the measured figures with it.
    std::mt19937 random (20240521);
    Uniform uniform (-1.0f, 1.0f);

    size_t pos = 0;
    double phase = 0.0;
    while (pos < total)
    {
        // Of ten equally likely values, 0 to 4 give a vowel, 5 and 6 a 7 kHz hiss, 7 a 4.5 kHz
        // hiss, 8 a burst and 9 a pause.
        const auto kind = std::uniform_int_distribution<int> (0, 9) (random);
        // Picks a length in whole milliseconds and turns it into samples: 120 ms is 5760. The
        // callers cap it at what remains, so the last sound is shortened to fit and pos lands
        // exactly on total, which ends the loop.
        const auto ms = [&] (int lo, int hi) { return (size_t) (std::uniform_int_distribution<int> (lo, hi) (random) * sampleRate / 1000.0); };
        auto* out = voice.data() + pos;

        if (kind < 5)
        {
            const auto n = std::min (ms (120, 350), total - pos);
            writeVowel (out, n, random, uniform, phase);
            pos += n;
        }
        else if (kind < 8)
        {
            const auto n = std::min (ms (80, 220), total - pos);
            writeHiss (out, n, kind < 7 ? 7000.0 : 4500.0, random, uniform);
            pos += n;
        }
        else if (kind < 9)
        {
            const auto n = std::min (ms (15, 35), total - pos);
            writeBurst (out, n, random, uniform);
            pos += n;
        }
        else // pause
        {
            // Nothing is written for a pause because the buffer was filled with zeros; the noise
            // floor is added to both channels further down.
            pos += std::min (ms (80, 400), total - pos);
        }
    }

    Material m;
    // 14.4 samples, truncated to 14.
    const auto delay = (size_t) (0.0003 * sampleRate);
    for (auto& c : m.channels)
        c.resize (total);

    for (size_t i = 0; i < total; ++i)
    {
        m.channels[0][i] = voice[i] + 3.0e-4f * uniform (random);
        // Adding total before subtracting keeps the unsigned index from wrapping below zero. The
        // first 14 samples are taken from the end of the voice, so the delay stays unbroken where
        // the loop restarts. Each channel draws its own noise.
        m.channels[1][i] = 0.85f * voice[(i + total - delay) % total] + 3.0e-4f * uniform (random);
    }

    m.description = juce::String (seconds, 0).toStdString() + " s of synthetic voice (vowels, s/sh/t sounds, pauses), looped";
    return m;
}

// Reads the whole clip into memory and resamples it to 48 kHz. A mono clip feeds both channels,
// and channels beyond the second are dropped. A file that cannot be opened or holds no samples
// throws, which ends the program through main.
Material loadClip (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        throw std::runtime_error ("cannot read " + file.getFullPathName().toStdString());

    juce::AudioBuffer<float> clip ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&clip, 0, clip.getNumSamples(), 0, true, true);

    // Input samples per output sample, the direction the interpolator expects: a 44.1 kHz clip
    // gives 0.91875, so 44100 input samples become 48000. Rounding the length down keeps the
    // request within the clip.
    const auto ratio = reader->sampleRate / sampleRate;
    const auto outLength = (int) std::floor ((double) clip.getNumSamples() / ratio);

    Material m;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& out = m.channels[(size_t) ch];
        out.resize ((size_t) outLength);
        const auto* in = clip.getReadPointer (std::min (ch, clip.getNumChannels() - 1));
        // The interpolator remembers past samples, so each channel gets a new one.
        juce::LagrangeInterpolator interpolator;
        interpolator.process (ratio, in, out.data(), outLength);
    }

    m.description = file.getFileName().toStdString() + " (" + juce::String ((double) outLength / sampleRate, 1).toStdString() + " s at 48 kHz), looped";
    return m;
}

//==============================================================================
// What each processor is asked to do: TAMSEL's settings and the peers' nearest
// equivalents.
struct Scenario
{
    std::string name;
    DeEsserEngine::Settings tamsel;
    float calfThreshold; // linear, Calf's own scale
    float tapThresholdDb;
};

// One de-esser as the harness drives it: a fresh instance per run, then
// 512-frame stereo blocks in, a pointer to the processed block out.
class Candidate
{
public:
    // start must come before the first process. process may overwrite its input and return it, or
    // return buffers of its own that the next call overwrites, so a caller that needs the samples
    // for longer must copy them. Those buffers hold blockSize frames, which is the most a call may
    // ask for.
    virtual ~Candidate() = default;
    virtual std::string name() const = 0;
    virtual void start (const Scenario&) = 0;
    virtual float* const* process (float* const* block, int numSamples) = 0;
    virtual bool isReducing() const = 0; // read after a block
    // Empty by default, for processors with nothing to release between runs. Harness relies on
    // that where it starts the engine and the plain version without stopping them.
    virtual void stop() {}
};

class EngineCandidate final : public Candidate
{
public:
    std::string name() const override { return "TAMSEL engine"; }

    void start (const Scenario& s) override
    {
        settings = s.tamsel;
        // The same engine object serves later runs and scenarios. The channel states, which carry
        // the gain read by isReducing, are reset so that no run begins with the gain reduction of
        // the previous one.
        engine.prepare (sampleRate, settings.frequencyHz);
        for (auto& st : states)
            st.reset();
    }

    float* const* process (float* const* block, int numSamples) override
    {
        engine.process (block, numChannels, numSamples, settings, pointers.data(), numChannels);
        return block;
    }

    // Only a drop of more than 0.01 dB counts, so a gain that has all but returned to zero is not
    // taken for reduction. The peers are held to limits of about the same size.
    bool isReducing() const override { return states[0].gainDb.load (std::memory_order_relaxed) < -0.01f; }

private:
    DeEsserEngine engine;
    DeEsserEngine::Settings settings;
    std::array<ChannelState, numChannels> states;
    // These are addresses of this object's own states, so they are valid only while it stays where
    // it is.
    std::array<ChannelState*, numChannels> pointers { &states[0], &states[1] };
};

class PlainCandidate final : public Candidate
{
public:
    std::string name() const override { return "Plain reading (JUCE IIR, per-sample design)"; }

    void start (const Scenario& s) override
    {
        settings = s.tamsel;
        // A new object carries no filter or gain history from the previous run. Until the first
        // start there is none, so process and isReducing must not be called before it.
        plain = std::make_unique<PlainDeEsser> (sampleRate, settings.frequencyHz, numChannels);
    }

    float* const* process (float* const* block, int numSamples) override
    {
        plain->process (block, numChannels, numSamples, settings);
        return block;
    }

    bool isReducing() const override { return plain->channels[0].gainDb < -0.01f; }

private:
    std::unique_ptr<PlainDeEsser> plain;
    DeEsserEngine::Settings settings;
};

//==============================================================================
// Calf Deesser through lilv, stereo, in wide mode: every port connected,
// control inputs at their declared defaults unless the scenario sets them.
class CalfCandidate final : public Candidate
{
public:
    // Finds the plug-in and reads its port defaults once; start then makes an instance for each
    // run. A missing plug-in throws, which stops the whole comparison and not just this row.
    CalfCandidate()
    {
        world = lilv_world_new();
        lilv_world_load_all (world);
        auto* uri = lilv_new_uri (world, "http://calf.sourceforge.net/plugins/Deesser");
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        // The node was needed for the lookup only. The plug-in description belongs to the world
        // and lasts as long as it does.
        lilv_node_free (uri);
        if (plugin == nullptr)
            throw std::runtime_error ("Calf Deesser (LV2) not found: install calf-plugins");

        for (int ch = 0; ch < numChannels; ++ch)
        {
            output[(size_t) ch].resize (blockSize);
            outputPointers[(size_t) ch] = output[(size_t) ch].data();
        }

        const auto numPorts = lilv_plugin_get_num_ports (plugin);
        // Sized once and not resized afterwards, because the instance holds addresses of single
        // elements.
        controls.resize (numPorts, 0.0f);
        defaults.resize (numPorts);
        // lilv writes NaN for a port that declares no default, which start turns into 0.
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

        sequenceUrid = map (this, LV2_ATOM__Sequence);
        chunkUrid = map (this, LV2_ATOM__Chunk);
    }

    ~CalfCandidate() override
    {
        // The instance has to go before the world that owns its plug-in description.
        stop();
        lilv_world_free (world);
    }

    std::string name() const override { return "Calf Deesser (LV2, wide)"; }

    void start (const Scenario& s) override
    {
        // uridMap is a member because the plug-in may go on using it after instantiation, when
        // these locals are gone. The feature list has to end in a null pointer.
        const LV2_Feature mapFeature { LV2_URID__map, &uridMap };
        const LV2_Feature* features[] { &mapFeature, nullptr };
        instance = lilv_plugin_instantiate (plugin, sampleRate, features);
        if (instance == nullptr)
            throw std::runtime_error ("Calf Deesser did not instantiate");

        auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        auto* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);

        int audioIn = 0, audioOut = 0;
        for (uint32_t i = 0; i < controls.size(); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            const auto isInput = lilv_port_is_a (plugin, port, inputClass);

            if (lilv_port_is_a (plugin, port, audioClass))
            {
                // Audio ports are matched to channels in port order, so the plug-in must have no
                // more than two inputs and two outputs. Inputs are left at null until process
                // knows the address of the block.
                float* buffer = isInput ? nullptr : output[(size_t) audioOut++].data();
                if (isInput)
                    inputPorts[(size_t) audioIn++] = i;
                lilv_instance_connect_port (instance, i, buffer);
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                lilv_instance_connect_port (instance, i, isInput ? (void*) &eventsIn : (void*) &eventsOut);
            }
        }

        lilv_node_free (audioClass);
        lilv_node_free (controlClass);
        lilv_node_free (atomClass);
        lilv_node_free (inputClass);

        // These writes have to follow the loop, which puts the default into each control port. The
        // ports are already connected to controls, so the plug-in sees the new values at its next
        // run.
        control ("mode") = 0.0f; // wide: the split mode does not reduce in this version
        control ("threshold") = s.calfThreshold;
        // Kept as a pointer so that isReducing can read the latest value without looking up the
        // symbol inside the timed loop.
        compression = &control ("compression");

        // A sequence whose size covers its body header alone holds no events.
        eventsIn.atom = { (uint32_t) sizeof (LV2_Atom_Sequence_Body), sequenceUrid };
        eventsIn.body = { 0, 0 };
        lilv_instance_activate (instance);
        // Makes process connect the inputs of this new instance, although the harness passes the
        // same pointer array as in the previous run.
        connectedInput = nullptr;
    }

    float* const* process (float* const* block, int numSamples) override
    {
        // This compares the address of the pointer array, not the channel pointers in it, so a
        // caller must not change those within the same array during a run. The harness keeps both
        // fixed, so the connection is made once per run.
        if (connectedInput != block)
        {
            for (int ch = 0; ch < numChannels; ++ch)
                lilv_instance_connect_port (instance, inputPorts[(size_t) ch], block[ch]);
            connectedInput = block;
        }

        // An output sequence's size tells the plug-in how much room it has.
        eventsOut.header.atom = { (uint32_t) (sizeof (eventsOut) - sizeof (LV2_Atom)), chunkUrid };
        // The size and type are set again ahead of each run because the plug-in may have replaced
        // them with those of the sequence it wrote.
        lilv_instance_run (instance, (uint32_t) numSamples);
        return outputPointers.data();
    }

    // The port is read as a linear gain, where 1 means no reduction; 0.999 is about -0.009 dB.
    bool isReducing() const override { return *compression < 0.999f; }

    void stop() override
    {
        // The null check lets stop be called again with no effect, as the destructor does after a
        // finished run.
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
            instance = nullptr;
        }
    }

private:
    // Returns a reference into controls, so writing through it changes the connected port. An
    // unknown symbol throws, as otherwise a scenario could run with a setting silently left at its
    // default.
    float& control (const char* symbol)
    {
        auto* node = lilv_new_string (world, symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (plugin, node);
        lilv_node_free (node);
        if (port == nullptr)
            throw std::runtime_error (std::string ("Calf Deesser has no port ") + symbol);
        return controls[lilv_port_get_index (plugin, port)];
    }

    // Gives each distinct URI its position in the list plus one, since LV2 reserves 0 for failure.
    // The constructor maps the sequence and chunk types first, so they become 1 and 2, and asking
    // again returns the same number. Entries are not removed, so the numbers hold from one
    // instance to the next.
    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& uris = static_cast<CalfCandidate*> (handle)->uris;
        const auto found = std::find (uris.begin(), uris.end(), uri);
        if (found != uris.end())
            return (LV2_URID) (found - uris.begin() + 1);
        uris.emplace_back (uri);
        return (LV2_URID) uris.size();
    }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::vector<std::string> uris;
    LV2_URID_Map uridMap { this, &CalfCandidate::map };
    LV2_URID sequenceUrid = 0, chunkUrid = 0;

    std::vector<float> controls, defaults;
    std::array<uint32_t, numChannels> inputPorts {};
    std::array<std::vector<float>, numChannels> output;
    std::array<float*, numChannels> outputPointers {};
    float* const* connectedInput = nullptr;
    const float* compression = nullptr;

    LV2_Atom_Sequence eventsIn {};
    // The space lies directly behind the header, where the plug-in writes its events. The 16-byte
    // header and 8192 bytes of space, less the 8-byte atom header, give the 8200 bytes of room
    // announced in process. LV2 atoms need 8-byte alignment.
    struct alignas (8)
    {
        LV2_Atom_Sequence header;
        uint8_t space[8192];
    } eventsOut {};
};

//==============================================================================
// TAP DeEsser through its LADSPA descriptor: mono, so one instance per channel.
class TapCandidate final : public Candidate
{
public:
    TapCandidate()
    {
        // RTLD_NOW resolves the library's functions at once, so a missing one fails here and lazy
        // binding adds nothing to a timed run.
        library = dlopen ("/usr/lib/ladspa/tap_deesser.so", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            throw std::runtime_error ("TAP DeEsser (LADSPA) not found: install tap-plugins");

        const auto getDescriptor = (LADSPA_Descriptor_Function) dlsym (library, "ladspa_descriptor");
        // A LADSPA library hands out its plug-ins by index and returns null past the last one.
        // Without the entry point the loop does not run, descriptor stays null and the check below
        // throws.
        for (unsigned long i = 0; getDescriptor != nullptr && getDescriptor (i) != nullptr; ++i)
            if (std::strcmp (getDescriptor (i)->Label, "tap_deesser") == 0)
                descriptor = getDescriptor (i);

        if (descriptor == nullptr)
            throw std::runtime_error ("tap_deesser.so has no tap_deesser descriptor");

        for (int ch = 0; ch < numChannels; ++ch)
        {
            output[(size_t) ch].resize (blockSize);
            outputPointers[(size_t) ch] = output[(size_t) ch].data();
        }
    }

    ~TapCandidate() override
    {
        // The descriptor and the functions stop calls live in the library, so the instances have
        // to be released before it is closed.
        stop();
        dlclose (library);
    }

    std::string name() const override { return "TAP DeEsser (LADSPA, mono x2)"; }

    void start (const Scenario& s) override
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& inst = instances[(size_t) ch];
            inst.handle = descriptor->instantiate (descriptor, (unsigned long) sampleRate);
            // Filled before any port is connected, because the ports and attenuation hold
            // addresses inside this vector.
            inst.controls.assign (descriptor->PortCount, 0.0f);

            for (unsigned long p = 0; p < descriptor->PortCount; ++p)
            {
                const auto kind = descriptor->PortDescriptors[p];
                if (LADSPA_IS_PORT_CONTROL (kind))
                {
                    inst.controls[p] = defaultValue (descriptor->PortRangeHints[p]);
                    // Only the first nine letters are compared, so a name with a unit after the
                    // word still matches. This has to follow the default, which it replaces.
                    if (LADSPA_IS_PORT_INPUT (kind) && std::strncmp (descriptor->PortNames[p], "Threshold", 9) == 0)
                        inst.controls[p] = s.tapThresholdDb;
                    // With several output control ports the last one would be kept; isReducing
                    // reads its value.
                    if (LADSPA_IS_PORT_OUTPUT (kind))
                        inst.attenuation = &inst.controls[p];
                    descriptor->connect_port (inst.handle, p, &inst.controls[p]);
                }
                else if (LADSPA_IS_PORT_INPUT (kind))
                {
                    // The address of the input is not known yet, so the port number is kept for
                    // process to connect.
                    inst.inputPort = p;
                }
                else
                {
                    descriptor->connect_port (inst.handle, p, output[(size_t) ch].data());
                }
            }

            if (descriptor->activate != nullptr)
                descriptor->activate (inst.handle);
        }
        connectedInput = nullptr;
    }

    float* const* process (float* const* block, int numSamples) override
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& inst = instances[(size_t) ch];
            if (connectedInput != block)
                descriptor->connect_port (inst.handle, inst.inputPort, block[ch]);
            descriptor->run (inst.handle, (unsigned long) numSamples);
        }
        // Updated after the loop, because doing it inside would make the second channel look
        // connected when it is not.
        connectedInput = block;
        return outputPointers.data();
    }

    bool isReducing() const override { return *instances[0].attenuation > 0.01f; }

    void stop() override
    {
        for (auto& inst : instances)
        {
            // Skipping null handles lets stop run before any start, or twice in a row.
            if (inst.handle == nullptr)
                continue;
            if (descriptor->deactivate != nullptr)
                descriptor->deactivate (inst.handle);
            descriptor->cleanup (inst.handle);
            inst.handle = nullptr;
        }
    }

private:
    // Works out a control's starting value from its LADSPA hints. DEFAULT_LOW on a linear range of
    // 0 to 100 gives 25, and on a logarithmic range of 20 to 20000 about 112, a quarter of the way
    // in log terms. A port without a default hint gets 0.
    static float defaultValue (const LADSPA_PortRangeHint& hint)
    {
        const auto h = hint.HintDescriptor;
        auto lo = hint.LowerBound, hi = hint.UpperBound;
        // Such bounds are multiples of the sample rate: 0.5 means 24000 here.
        if (LADSPA_IS_HINT_SAMPLE_RATE (h))
        {
            lo *= (float) sampleRate;
            hi *= (float) sampleRate;
        }

        const auto between = [&] (float w)
        {
            // A logarithm needs positive bounds, so a range that touches or crosses zero uses the
            // straight line instead.
            if (LADSPA_IS_HINT_LOGARITHMIC (h) && lo > 0.0f && hi > 0.0f)
                return std::exp (std::log (lo) * (1.0f - w) + std::log (hi) * w);
            return lo * (1.0f - w) + hi * w;
        };

        switch (h & LADSPA_HINT_DEFAULT_MASK)
        {
            case LADSPA_HINT_DEFAULT_MINIMUM: return lo;
            case LADSPA_HINT_DEFAULT_LOW:     return between (0.25f);
            case LADSPA_HINT_DEFAULT_MIDDLE:  return between (0.5f);
            case LADSPA_HINT_DEFAULT_HIGH:    return between (0.75f);
            case LADSPA_HINT_DEFAULT_MAXIMUM: return hi;
            case LADSPA_HINT_DEFAULT_1:       return 1.0f;
            case LADSPA_HINT_DEFAULT_100:     return 100.0f;
            case LADSPA_HINT_DEFAULT_440:     return 440.0f;
            default:                          return 0.0f;
        }
    }

    struct Instance
    {
        LADSPA_Handle handle = nullptr;
        std::vector<LADSPA_Data> controls;
        unsigned long inputPort = 0;
        const LADSPA_Data* attenuation = nullptr;
    };

    void* library = nullptr;
    const LADSPA_Descriptor* descriptor = nullptr;
    std::array<Instance, numChannels> instances;
    std::array<std::vector<float>, numChannels> output;
    std::array<float*, numChannels> outputPointers {};
    float* const* connectedInput = nullptr;
};

//==============================================================================
class Harness
{
public:
    Harness (const Material& m, size_t frames) : material (m), totalFrames (frames)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            block[(size_t) ch].resize (blockSize);
            pointers[(size_t) ch] = block[(size_t) ch].data();
        }
    }

    // Loads the next block of the looped material into the scratch block,
    // which in-place processors then overwrite.
    void load (size_t frame)
    {
        const auto len = material.length();
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto& src = material.channels[(size_t) ch];
            auto* dst = block[(size_t) ch].data();
            // The copy wraps as often as needed. With 1000 samples of material and frame 512, the
            // first pass copies the last 488 samples and the second takes 24 from the beginning;
            // material shorter than a block is simply repeated.
            auto start = frame % len;
            for (int i = 0; i < blockSize;)
            {
                const auto n = (int) std::min<size_t> ((size_t) (blockSize - i), len - start);
                std::memcpy (dst + i, src.data() + start, (size_t) n * sizeof (float));
                i += n;
                start = 0;
            }
        }
    }

    // CPU seconds for the whole material through the candidate, or for the
    // loading alone when there is none.
    struct Timing { double seconds; double reducingShare; };

    Timing time (Candidate* candidate, const Scenario& scenario)
    {
        // Starting and stopping stay outside the two clock readings, so making an instance is not
        // charged to the processor.
        if (candidate != nullptr)
            candidate->start (scenario);

        // As a host's audio thread (and TAMSEL's processBlock) would have it.
        const juce::ScopedNoDenormals noDenormals;

        size_t reducing = 0, blocks = 0;
        const auto t0 = threadCpuSeconds();
        // Comparison passes a non-zero multiple of blockSize, so the loop covers exactly
        // totalFrames and blocks is not zero in the division below.
        for (size_t frame = 0; frame < totalFrames; frame += (size_t) blockSize, ++blocks)
        {
            load (frame);
            if (candidate != nullptr)
            {
                // keep obliges the compiler to finish the writes behind this pointer, so the
                // processing cannot be dropped. The small cost of isReducing falls within the
                // timed part.
                keep (candidate->process (pointers.data(), blockSize)[0]);
                if (candidate->isReducing())
                    ++reducing;
            }
            else
            {
                keep (pointers[0]);
            }
        }
        const auto t1 = threadCpuSeconds();

        if (candidate != nullptr)
            candidate->stop();

        return { t1 - t0, (double) reducing / (double) blocks };
    }

    // The engine's output for the first blocks, from a fresh start.
    std::array<std::vector<float>, numChannels> reference (EngineCandidate& engine, const Scenario& scenario, int numBlocks)
    {
        const juce::ScopedNoDenormals noDenormals;
        engine.start (scenario);
        std::array<std::vector<float>, numChannels> output;
        for (int b = 0; b < numBlocks; ++b)
        {
            load ((size_t) b * blockSize);
            const auto* processed = engine.process (pointers.data(), blockSize);
            // The engine works in place, so its output has to be copied before the next load
            // overwrites the block.
            for (int ch = 0; ch < numChannels; ++ch)
                output[(size_t) ch].insert (output[(size_t) ch].end(), processed[ch], processed[ch] + blockSize);
        }
        return output;
    }

    // The largest |engine - plain| over every sample of both channels.
    float largestDifference (EngineCandidate& engine, PlainCandidate& plain, const Scenario& scenario)
    {
        const juce::ScopedNoDenormals noDenormals;
        engine.start (scenario);
        plain.start (scenario);
        std::array<std::vector<float>, numChannels> copy;
        for (auto& c : copy)
            c.resize (blockSize);
        std::array<float*, numChannels> copyPointers { copy[0].data(), copy[1].data() };

        float largest = 0.0f;
        for (size_t frame = 0; frame < totalFrames; frame += (size_t) blockSize)
        {
            load (frame);
            // Both processors overwrite their input, so the plain one gets a copy taken before the
            // engine runs.
            for (int ch = 0; ch < numChannels; ++ch)
                std::memcpy (copy[(size_t) ch].data(), block[(size_t) ch].data(), blockSize * sizeof (float));

            const auto* a = engine.process (pointers.data(), blockSize);
            const auto* b = plain.process (copyPointers.data(), blockSize);
            for (int ch = 0; ch < numChannels; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    largest = std::max (largest, std::abs (a[ch][i] - b[ch][i]));
        }
        return largest;
    }

private:
    const Material& material;
    const size_t totalFrames;
    std::array<std::vector<float>, numChannels> block;
    std::array<float*, numChannels> pointers {};
};

// The built VST3 in a host process of its own: JUCE's VST3 hosting is not
// compiled into this program, which links TAMSEL's shared code.
class HostedPlugin
{
public:
    // Writes raw floats without a header, the whole first channel and then the whole second. The
    // stream closes at the end of the constructor, so the file is complete before a child reads
    // it.
    HostedPlugin (const Material& m)
    {
        materialFile.getFile().replaceWithData (nullptr, 0);
        juce::FileOutputStream out (materialFile.getFile());
        for (const auto& channel : m.channels)
            out.write (channel.data(), channel.size() * sizeof (float));
    }

    // Writes the engine's output for the first blocks as the output the
    // hosted plug-in must reproduce.
    void setReference (const std::array<std::vector<float>, numChannels>& output)
    {
        // A JUCE output stream appends to an existing file, and this is called once per scenario,
        // so the previous reference has to be cleared first.
        referenceFile.getFile().replaceWithData (nullptr, 0);
        juce::FileOutputStream out (referenceFile.getFile());
        for (const auto& channel : output)
            out.write (channel.data(), channel.size() * sizeof (float));
    }

    struct Timing { double seconds; double difference; };

    // Runs the timer once and reads two numbers separated by a space: the seconds spent and the
    // difference from the reference, so setReference has to come first. A failed start, a non-zero
    // exit code or a different number of fields throws.
    Timing time (const Scenario& scenario, size_t frames) const
    {
        juce::ChildProcess child;
        // The threshold, with one decimal, is the only setting passed on. A scenario that changed
        // another one would change it for the engine without telling the child.
        const juce::StringArray command { TAMSEL_HOSTED_TIMER, TAMSEL_VST3_BUNDLE, materialFile.getFile().getFullPathName(),
                                          juce::String (scenario.tamsel.thresholdDb, 1), juce::String ((juce::int64) frames),
                                          referenceFile.getFile().getFullPathName() };
        if (! child.start (command))
            throw std::runtime_error ("cannot start " + std::string (TAMSEL_HOSTED_TIMER));

        // Reading to the end comes before waiting, since a child that filled its output pipe would
        // block and not exit. JUCE captures the error stream too by default, so a message there
        // also upsets the field count.
        const auto output = child.readAllProcessOutput();
        child.waitForProcessToFinish (10000);
        const auto fields = juce::StringArray::fromTokens (output.trim(), " ", "");
        if (child.getExitCode() != 0 || fields.size() != 2)
            throw std::runtime_error ("the hosted VST3 run failed: " + output.trim().toStdString());

        return { fields[0].getDoubleValue(), fields[1].getDoubleValue() };
    }

private:
    // JUCE deletes both files when these members are destroyed, so this object has to outlive the
    // runs that read them.
    juce::TemporaryFile materialFile { ".f32" }, referenceFile { ".f32" };
};

// Works on a copy, so the caller's order is kept. It needs at least one value, which the minimum
// of one run ensures. {3, 1, 2} gives 2 and {4, 1, 3, 2} gives 2.5.
double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    const auto n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// pattern must hold exactly one conversion, for a double. Results longer than 63 characters are
// cut.
std::string format (const char* pattern, double value)
{
    char text[64];
    std::snprintf (text, sizeof (text), pattern, value);
    return text;
}

//==============================================================================
struct Options
{
    int runs = 5;
    double minutes = 10.0;
    juce::File input; // none: synthetic voice
};

// Reads pairs of name and value. An unknown name is skipped together with its value, and a last
// name without a value is ignored. Text that is not a number parses as 0 and is raised to the
// minimum, so --runs abc gives one run.
Options parseOptions (int argc, char** argv)
{
    Options options;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string option = argv[i];
        if (option == "--runs")
            options.runs = std::max (1, std::atoi (argv[i + 1]));
        else if (option == "--minutes")
            options.minutes = std::max (0.01, std::atof (argv[i + 1]));
        else if (option == "--input")
            options.input = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);
    }

    return options;
}

// The peers' thresholds are in their own units: 0.000976563 is linear and comes to about -60.2 dB,
// while the last value is already in dB. printTable and printNotes index exactly two scenarios,
// and the notes spell these values out as fixed text, so a change here has to be repeated there.
const std::array<Scenario, 2> scenarios {{
    { "Default settings", DeEsserEngine::Settings {}, 0.125f, 0.0f },
    { "Reducing every sibilant", DeEsserEngine::Settings { -60.0f, 12000.0f, 1.0f, 50.0f, 8.0f }, 0.000976563f, -50.0f },
}};

// Every processor through every scenario, and the table of what it cost.
class Comparison
{
public:
    // frames is rounded up to whole blocks: 10 minutes is exactly 56250 blocks, while 0.01 minutes
    // is 56.25 and becomes 57, or 29184 frames. Members are initialised in the order they are
    // declared, so frames has to stay ahead of harness, which takes its value.
    Comparison (const Material& m, const Options& o)
        : material (m), options (o),
          frames ((size_t) std::ceil (o.minutes * 60.0 * sampleRate / blockSize) * blockSize),
          harness (m, frames), hosted (m)
    {
    }

    // Times every row through one scenario, runs times over, and keeps each
    // row's median; then how far the engine and the hosted VST3 stray from
    // the plain reading and the engine.
    void measure (size_t s)
    {
        // The child compares its output with this file, so it must hold this scenario's engine
        // output before the first hosted run. 200 blocks are about 2.1 seconds.
        hosted.setReference (harness.reference (engine, scenarios[s], 200));

        std::array<std::vector<double>, numRows> perRun;
        for (int run = 0; run < options.runs; ++run)
        {
            const auto h = hosted.time (scenarios[s], frames);
            // Over 10 minutes of stereo, 57.6 million samples, 0.576 seconds comes to 10 ns.
            perRun[hostedRow].push_back (1.0e9 * h.seconds / samples());
            hostedDifference[s] = std::max (hostedDifference[s], h.difference);

            // Loading the block is common to all, so it is timed alone and taken off.
            const auto loading = harness.time (nullptr, scenarios[s]).seconds;
            // Candidate c fills row c + 1, because row 0 belongs to the hosted plug-in.
            for (size_t c = 0; c < candidates.size(); ++c)
            {
                const auto t = harness.time (candidates[c], scenarios[s]);
                perRun[c + 1].push_back (1.0e9 * (t.seconds - loading) / samples());
                // Each run overwrites the last share. Input and settings are the same in each, so
                // one is enough and no median is taken.
                reducing[s][c + 1] = t.reducingShare;
            }
            std::fprintf (stderr, "%s, run %d of %d done\n", scenarios[s].name.c_str(), run + 1, options.runs);
        }

        for (size_t r = 0; r < numRows; ++r)
            ns[s][r] = median (perRun[r]);

        // This restarts both processors itself, so it does not depend on what the timed runs left
        // behind.
        difference[s] = harness.largestDifference (engine, plain, scenarios[s]);
    }

    void printTable() const
    {
        std::printf ("CPU time per sample per channel (thread CPU time, median of %d runs), %.1f min of 48 kHz stereo in %d-frame blocks; "
                     "material: %s.\n\n", options.runs, options.minutes, blockSize, material.description.c_str());
        std::printf ("| Processor | %s: ns | x hosted TAMSEL | %s: ns | x hosted TAMSEL |\n", scenarios[0].name.c_str(), scenarios[1].name.c_str());
        std::printf ("|---|---:|---:|---:|---:|\n");
        // Each ratio divides by the hosted row of the same scenario, whose own ratio is therefore
        // 1.00. Above 1 means more CPU time than the hosted plug-in.
        for (size_t r = 0; r < numRows; ++r)
            std::printf ("| %s | %s | %s | %s | %s |\n", rowName (r).c_str(),
                         format ("%.2f", ns[0][r]).c_str(), format ("%.2f", ns[0][r] / ns[0][hostedRow]).c_str(),
                         format ("%.2f", ns[1][r]).c_str(), format ("%.2f", ns[1][r] / ns[1][hostedRow]).c_str());
    }

    void printNotes() const
    {
        // Rows 3 and 4 are the two peers, which follows from the order of candidates. With the
        // cheaper peer at 30 ns and the hosted plug-in at 10 ns, the first line shows 3.00.
        const auto fastestPeer = [&] (size_t s) { return std::min (ns[s][3], ns[s][4]); };
        std::printf ("\nFastest peer / hosted TAMSEL: %.2f (default), %.2f (reducing every sibilant); target at least 3.\n",
                     fastestPeer (0) / ns[0][hostedRow], fastestPeer (1) / ns[1][hostedRow]);
        std::printf ("Fastest peer / TAMSEL engine: %.2f (default), %.2f (reducing every sibilant).\n",
                     fastestPeer (0) / ns[0][1], fastestPeer (1) / ns[1][1]);

        std::printf ("\nSettings: default = TAMSEL's defaults (threshold -38 dB, 12 kHz, 1 ms, 50 ms, 8:1), Calf's and TAP's own defaults "
                     "(Calf threshold 0.125, TAP 0 dB); reducing every sibilant = TAMSEL threshold -60 dB, Calf 0.000977 (-60 dB), TAP -50 dB (their minimums).\n");
        std::printf ("Blocks ending in gain reduction on channel 0 (default / every sibilant): ");
        for (size_t c = 0; c < candidates.size(); ++c)
            std::printf ("%s %.0f%% / %.0f%%%s", candidates[c]->name().c_str(), 100.0 * reducing[0][c + 1], 100.0 * reducing[1][c + 1],
                         c + 1 < candidates.size() ? "; " : ".\n");
        std::printf ("Largest |TAMSEL engine - plain reading| over the whole run: %.3g (default), %.3g (every sibilant); target 1e-6.\n",
                     (double) difference[0], (double) difference[1]);
        std::printf ("Largest |hosted VST3 - engine| over the first 200 blocks: %.3g (default), %.3g (every sibilant).\n",
                     hostedDifference[0], hostedDifference[1]);
    }

private:
    // Rows: the hosted VST3, then the in-process candidates.
    static constexpr size_t numRows = 5, hostedRow = 0;

    std::string rowName (size_t r) const { return r == hostedRow ? "TAMSEL VST3, hosted through JUCE" : candidates[r - 1]->name(); }
    // Counts both channels, which is what makes the figures per sample per channel.
    double samples() const { return (double) frames * numChannels; }

    const Material& material;
    const Options options;
    const size_t frames;
    Harness harness;
    EngineCandidate engine;
    PlainCandidate plain;
    CalfCandidate calf;
    TapCandidate tap;
    HostedPlugin hosted;
    // This order sets the row numbers that printNotes uses directly. The entries are addresses of
    // members, so this object must not be copied.
    const std::array<Candidate*, numRows - 1> candidates { &engine, &plain, &calf, &tap };

    // Per scenario and row: nanoseconds per sample per channel, the share of
    // blocks ending in reduction.
    std::array<std::array<double, numRows>, 2> ns {}, reducing {};
    std::array<float, 2> difference {};
    std::array<double, 2> hostedDifference {};
};
} // namespace

int main (int argc, char** argv)
{
    const auto options = parseOptions (argc, argv);

    try
    {
        // Declared ahead of comparison, which keeps a reference to it and so must be destroyed
        // first. Without an input file the voice lasts 30 seconds and is looped to fill the
        // requested minutes.
        const auto material = options.input == juce::File() ? synthesiseVoice (30.0) : loadClip (options.input);
        Comparison comparison (material, options);

        for (size_t s = 0; s < scenarios.size(); ++s)
            comparison.measure (s);

        comparison.printTable();
        comparison.printNotes();
    }
    catch (const std::exception& e)
    {
        // Progress and errors go to standard error. The table is printed only after both scenarios
        // are measured, so a failure while measuring leaves no partial table on standard output.
        std::fprintf (stderr, "tamsel-peer-benchmark: %s\n", e.what());
        return 1;
    }

    return 0;
}
