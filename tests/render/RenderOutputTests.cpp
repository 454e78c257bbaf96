#include "RenderFixture.h"

#include <FLAC/metadata.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    class RenderOutputTest : public RenderFixture
    {
    protected:
        static double decibels (double ratio) { return 20.0 * std::log10 (ratio); }

        static float peakReductionIn (const RenderRun& run)
        {
            return run.standardOutput.fromFirstOccurrenceOf ("peak gain reduction ", false, false).getFloatValue();
        }

        juce::File file (const juce::String& name) const { return directory.getChildFile (name); }
    };

    void expectSucceeded (const RenderRun& run, const juce::String& what)
    {
        EXPECT_EQ (run.exitCode, 0) << what << ": " << run.standardError;
        EXPECT_TRUE (run.standardError.isEmpty()) << what << ": " << run.standardError;
        EXPECT_EQ (run.standardOutput.trimEnd().indexOfChar ('\n'), -1) << what << ": summary is not one line";
    }
}

// Default settings: every burst above the 12 kHz crossover is turned well
// down, the 200 Hz tone passes untouched, and the file's shape is kept.
TEST_F (RenderOutputTest, DeEssesBurstsAndKeepsTheLowToneAndTheFileShape)
{
    const TestSignalShape shapes[] { { 1, 48000.0, 24 }, { 2, 48000.0, 24 }, { 2, 44100.0, 16 } };

    for (const auto& shape : shapes)
    {
        const auto what = juce::String (shape.numChannels) + " ch, " + juce::String (shape.sampleRate) + " Hz, "
                        + juce::String (shape.bitsPerSample) + " bit";
        const auto in = writeTestSignal ("in.wav", shape);
        const auto run = render ({ in.getFullPathName(), file ("out.wav").getFullPathName() });
        expectSucceeded (run, what);

        const auto input = readAudio (in);
        const auto output = readAudio (file ("out.wav"));
        EXPECT_EQ (output.sampleRate, shape.sampleRate) << what;
        EXPECT_EQ (output.numChannels, shape.numChannels) << what;
        EXPECT_EQ (output.bitsPerSample, shape.bitsPerSample) << what;
        ASSERT_EQ (output.samples.getNumSamples(), input.samples.getNumSamples()) << what;

        const auto rate = shape.sampleRate;

        for (int ch = 0; ch < shape.numChannels; ++ch)
        {
            // Left alone by the gain: the crossover's bands sum to an all-pass.
            const auto toneStart = (int) (0.05 * rate), toneLength = input.samples.getNumSamples() - toneStart;
            EXPECT_NEAR (decibels (toneAmplitude (output.samples, ch, toneStart, toneLength, lowToneHz, rate)
                                   / toneAmplitude (input.samples, ch, toneStart, toneLength, lowToneHz, rate)), 0.0, 0.05)
                << what << ", channel " << ch;

            // Measured after the 1 ms attack has settled, until just before the burst ends.
            for (auto burst = firstBurstSeconds; burst + burstSeconds <= signalSeconds; burst += burstPeriodSeconds)
            {
                const auto start = (int) ((burst + 0.02) * rate), length = (int) ((burstSeconds - 0.025) * rate);
                EXPECT_LT (decibels (toneAmplitude (output.samples, ch, start, length, burstHz, rate)
                                     / toneAmplitude (input.samples, ch, start, length, burstHz, rate)), -15.0)
                    << what << ", channel " << ch << ", burst at " << burst << " s";
            }
        }
    }
}

// The high band of a 0.4 burst at 18 kHz has amplitude 0.4 x 0.971 at 48 kHz
// (the digital crossover's high-pass gain there). The envelope sits between
// its mean square (RMS -11.2 dBFS) and its peak (-8.2 dBFS), so at ratio R and
// threshold T the reduction is between (1 - 1/R)(-11.2 - T) and (1 - 1/R)(-8.2 - T).
TEST_F (RenderOutputTest, SummaryReportsThePeakGainReductionOfTheOptionsGiven)
{
    struct Case
    {
        const char* name;
        juce::StringArray options;
        float lowestDb, highestDb;
    };

    const Case cases[] {
        { "defaults (-38 dB, 8:1)",   {},                                         23.4f - 0.3f, 26.1f + 0.3f },
        { "ratio 1 reduces nothing",  { "--ratio", "1" },                         0.0f,         0.0f },
        { "ratio 2",                  { "--ratio", "2" },                         13.4f - 0.3f, 14.9f + 0.3f },
        { "threshold -20 dB",         { "--threshold=-20" },                      7.7f - 0.3f,  10.3f + 0.3f },
        { "threshold -10 dB, 50:1",   { "--threshold", "-10", "--ratio", "50" },  0.0f,         1.8f + 0.3f },
        { "bypass",                   { "--bypass" },                             0.0f,         0.0f },
        { "filter mode Highpass",     { "--filter-mode", "Highpass" },            23.4f - 0.3f, 26.1f + 0.3f },
        { "filter mode bandpass",     { "--filter-mode=bandpass" },               23.4f - 0.3f, 26.1f + 0.3f },
    };

    const auto in = writeTestSignal ("in.wav", {});

    for (const auto& c : cases)
    {
        auto arguments = c.options;
        arguments.insert (0, in.getFullPathName());
        arguments.insert (1, file ("out.wav").getFullPathName());

        const auto run = render (arguments);
        expectSucceeded (run, c.name);
        EXPECT_TRUE (run.standardOutput.contains ("1.20 s")) << c.name << ": " << run.standardOutput;
        EXPECT_TRUE (run.standardOutput.contains ("x realtime")) << c.name << ": " << run.standardOutput;

        const auto reduction = peakReductionIn (run);
        EXPECT_GE (reduction, c.lowestDb) << c.name << ": " << run.standardOutput;
        EXPECT_LE (reduction, c.highestDb) << c.name << ": " << run.standardOutput;
    }
}

// Parameters are fixed for the whole run, so how the file is cut into blocks
// (and how short the last one is) must not change a single sample, nor the
// summary's figures, which come from every sample's gain.
TEST_F (RenderOutputTest, BlockSizeChangesNeitherTheResultNorTheSummary)
{
    // The bursts, and a single click of hiss 3 ms long that a long block's end never meets.
    writeTestSignal ("bursts.wav", { 2, 48000.0, 24 });
    auto click = makeTestSignal ({ 1, 48000.0, 24 });

    for (int i = 0; i < click.getNumSamples(); ++i)
        click.setSample (0, i, lowToneLevel * (float) std::sin (juce::MathConstants<double>::twoPi * lowToneHz * i / 48000.0)
                                   + (i >= 24000 && i < 24144 ? burstLevel * (float) std::sin (juce::MathConstants<double>::twoPi * burstHz * i / 48000.0) : 0.0f));

    writeWav (file ("click.wav"), click, 48000.0, 24);

    const auto figures = [] (const RenderRun& run)
    {
        return run.standardOutput.fromFirstOccurrenceOf ("peak gain reduction", true, false).upToFirstOccurrenceOf (", took", false, false);
    };

    for (const auto* name : { "bursts.wav", "click.wav" })
    {
        // A quick release lets go between the bursts, so a long block's end can fall where nothing is reduced.
        const auto in = file (name).getFullPathName();
        const auto reference = render ({ in, file ("default.wav").getFullPathName(), "--release", "5" });
        expectSucceeded (reference, name);
        EXPECT_GT (peakReductionIn (reference), 3.0f) << name << ": " << reference.standardOutput;

        for (const auto* block : { "1", "7", "16384" })
        {
            const auto what = juce::String (name) + ", block " + block;
            const auto run = render ({ in, file ("other.wav").getFullPathName(), "--release", "5", "--block", block });
            expectSucceeded (run, what);
            expectSameSamples (readAudio (file ("default.wav")), readAudio (file ("other.wav")), what);
            EXPECT_EQ (figures (run), figures (reference)) << what;
        }
    }
}

// Bypassed, the processor hands the audio back untouched and each format
// keeps it to the bit, full-scale samples included; rendering that output
// back to WAV also reads each format back exactly.
TEST_F (RenderOutputTest, BypassGivesTheInputBackBitForBitThroughEachFormat)
{
    struct Case
    {
        int bitsPerSample;
        const char* extension;
    };

    const Case cases[] { { 24, ".wav" }, { 24, ".aiff" }, { 24, ".flac" }, { 16, ".flac" }, { 16, ".aif" }, { 32, ".wav" } };

    for (const auto& c : cases)
    {
        const auto what = juce::String (c.bitsPerSample) + "-bit WAV to " + c.extension;
        auto signal = makeTestSignal ({ 2, 48000.0, c.bitsPerSample });

        if (c.bitsPerSample == 32)
        {
            // Float keeps what no integer file can: overs and tiny values.
            signal.setSample (0, 2, 1.5f);
            signal.setSample (1, 3, -2.0f);
            signal.setSample (0, 4, 1.0e-30f);
        }

        const auto in = file ("in.wav");
        writeWav (in, signal, 48000.0, c.bitsPerSample);
        const auto middle = file (juce::String ("middle") + c.extension);

        expectSucceeded (render ({ in.getFullPathName(), middle.getFullPathName(), "--bypass" }), what);
        expectSucceeded (render ({ middle.getFullPathName(), file ("back.wav").getFullPathName(), "--bypass" }), what + " and back");

        const auto input = readAudio (in);
        const auto output = readAudio (middle);
        EXPECT_EQ (output.bitsPerSample, c.bitsPerSample) << what;
        EXPECT_EQ (output.isFloat, input.isFloat) << what;
        expectSameSamples (input, output, what);
        expectSameSamples (input, readAudio (file ("back.wav")), what + " and back");
    }
}

// FLAC and AIFF have no 32-bit float: the output falls back to 24-bit
// integers, within half a 24-bit step of the input, and the summary says so.
TEST_F (RenderOutputTest, FloatInputBecomes24BitWhereTheFormatHasNoFloat)
{
    const auto in = writeTestSignal ("in.wav", { 2, 48000.0, 32 });

    for (const auto* extension : { ".flac", ".aiff" })
    {
        const auto out = file (juce::String ("out") + extension);
        const auto run = render ({ in.getFullPathName(), out.getFullPathName(), "--bypass" });
        expectSucceeded (run, extension);
        EXPECT_TRUE (run.standardOutput.contains ("24-bit")) << run.standardOutput;
        EXPECT_TRUE (run.standardOutput.contains ("from 32-bit")) << run.standardOutput;

        const auto input = readAudio (in);
        const auto output = readAudio (out);
        EXPECT_EQ (output.bitsPerSample, 24) << extension;
        EXPECT_FALSE (output.isFloat) << extension;
        ASSERT_EQ (output.samples.getNumSamples(), input.samples.getNumSamples()) << extension;

        const auto halfStep = 0.5f / 8388608.0f;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 2; i < input.samples.getNumSamples(); ++i)
                ASSERT_NEAR (output.samples.getSample (ch, i), input.samples.getSample (ch, i), halfStep)
                    << extension << ", channel " << ch << ", sample " << i;
    }
}

TEST_F (RenderOutputTest, VersionComesFromTheIdentity)
{
    const auto run = render ({ "--version" });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.standardError.isEmpty()) << run.standardError;
    EXPECT_TRUE (run.standardOutput.startsWith ("tamsel-render " TAMSEL_RENDER_VERSION " (")) << run.standardOutput;
    EXPECT_EQ (run.standardOutput.trimEnd().indexOfChar ('\n'), -1) << run.standardOutput;
}

TEST_F (RenderOutputTest, HelpNamesTheFormatsAndEveryOptionWithItsRange)
{
    for (const auto* flag : { "--help", "-h" })
    {
        const auto run = render ({ flag });
        EXPECT_EQ (run.exitCode, 0) << flag;
        EXPECT_TRUE (run.standardError.isEmpty()) << flag;

        for (const auto* text : { "WAV", "AIFF", "FLAC", "--threshold DB", "-80 dB to -10 dB", "--frequency HZ", "1000 Hz to 20000 Hz",
                                  "--attack MS", "0.1 ms to 100 ms", "--release MS", "1 ms to 1000 ms", "--ratio R", "1:1 to 50:1",
                                  "--bypass", "--block N", "1 to 16384", "IN... FOLDER", "--jobs N", "1 to 256",
                                  "--filter-mode MODE", "Bandpass or Highpass", "--plot FILE.png", "NAME.png", "--version", "Exit status" })
            EXPECT_TRUE (run.standardOutput.contains (text)) << flag << " lacks " << text;
    }
}

// Where the crossover lies above what acts at the file's rate, the render
// still runs, and one line says so with the frequency the engine holds it
// at: 0.49 of the rate, just under Nyquist.
TEST_F (RenderOutputTest, CrossoverAboveWhatActsAtTheRateGivesOneWarning)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        juce::StringArray options;
        const char* warning; // nullptr: none
    };

    const Case cases[] {
        { "8 kHz, default 12 kHz",          8000.0,  {},                          "12000 Hz crossover is above 3920 Hz" },
        { "22.05 kHz, default 12 kHz",      22050.0, {},                          "12000 Hz crossover is above 10804 Hz" },
        { "22.05 kHz, just above 10804",    22050.0, { "--frequency", "10810" },  "10810 Hz crossover is above 10804 Hz" },
        { "22.05 kHz, just below 10804",    22050.0, { "--frequency", "10800" },  nullptr },
        { "8 kHz at 3000 Hz",               8000.0,  { "--frequency", "3000" },   nullptr },
        { "8 kHz, bypassed",                8000.0,  { "--bypass" },              nullptr },
    };

    for (const auto& c : cases)
    {
        const auto in = file ("in.wav");
        writeWav (in, makeTestSignal ({ 1, c.sampleRate, 16 }), c.sampleRate, 16);

        auto arguments = c.options;
        arguments.insert (0, in.getFullPathName());
        arguments.insert (1, file ("out.wav").getFullPathName());
        const auto run = render (arguments);

        EXPECT_EQ (run.exitCode, 0) << c.name << ": " << run.standardError;
        EXPECT_TRUE (file ("out.wav").existsAsFile()) << c.name;
        EXPECT_TRUE (run.standardOutput.contains ("1.20 s")) << c.name << ": " << run.standardOutput;

        if (c.warning == nullptr)
        {
            EXPECT_TRUE (run.standardError.isEmpty()) << c.name << ": " << run.standardError;
            continue;
        }

        const auto lines = juce::StringArray::fromLines (run.standardError.trimEnd());
        EXPECT_EQ (lines.size(), 1) << c.name << ": " << run.standardError;
        EXPECT_TRUE (lines[0].startsWith ("tamsel-render: warning: ")) << c.name << ": " << run.standardError;
        EXPECT_TRUE (lines[0].contains (c.warning)) << c.name << ": " << run.standardError;
        EXPECT_TRUE (lines[0].contains ("Nyquist " + juce::String (juce::roundToInt (c.sampleRate / 2.0)) + " Hz")) << c.name;
    }
}

// The manual page follows --help: every option that --help lists has an
// entry there, written as troff writes dashes.
TEST_F (RenderOutputTest, ManualPageHasAnEntryForEveryOptionOfHelp)
{
    const auto manPage = juce::File (TAMSEL_RENDER_MAN_PAGE).loadFileAsString();
    ASSERT_TRUE (manPage.isNotEmpty());

    const auto help = render ({ "--help" }).standardOutput;
    auto numOptions = 0;

    for (const auto& line : juce::StringArray::fromLines (help))
    {
        if (! line.startsWith ("  -"))
            continue;

        for (const auto& word : juce::StringArray::fromTokens (line.trim().upToFirstOccurrenceOf ("  ", false, false), ", ", ""))
        {
            if (! word.startsWith ("-"))
                continue;

            ++numOptions;
            EXPECT_TRUE (manPage.contains (word.replace ("-", "\\-"))) << word << " has no entry in the manual page";
        }
    }

    EXPECT_GE (numOptions, 11) << help;
}

namespace
{
    // A 32-bit integer WAV, which JUCE's writer cannot make: the plain
    // 16-byte format chunk with the integer tag, then the samples.
    void writeInt32Wav (const juce::File& file, const std::vector<std::vector<juce::int32>>& channels, int sampleRate)
    {
        const auto numChannels = (int) channels.size(), numFrames = (int) channels[0].size();
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (36 + numFrames * numChannels * 4);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort ((short) numChannels);
        out.writeInt (sampleRate);
        out.writeInt (sampleRate * numChannels * 4);
        out.writeShort ((short) (numChannels * 4));
        out.writeShort (32);
        out.write ("data", 4);
        out.writeInt (numFrames * numChannels * 4);

        for (int i = 0; i < numFrames; ++i)
            for (const auto& channel : channels)
                out.writeInt (channel[(size_t) i]);

        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    }

    std::vector<std::vector<juce::int32>> readInt32Samples (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        std::vector<std::vector<juce::int32>> channels;

        if (reader == nullptr)
        {
            ADD_FAILURE() << "cannot read " << file.getFullPathName();
            return channels;
        }

        channels.assign (reader->numChannels, std::vector<juce::int32> ((size_t) reader->lengthInSamples));
        std::vector<int*> pointers;

        for (auto& channel : channels)
            pointers.push_back (channel.data());

        reader->read (pointers.data(), (int) pointers.size(), 0, (int) reader->lengthInSamples, false);
        return channels;
    }

    // The WAV's chunks by name: where each one's contents start, and their size.
    std::map<juce::String, std::pair<size_t, juce::uint32>> chunksOf (const juce::MemoryBlock& bytes)
    {
        std::map<juce::String, std::pair<size_t, juce::uint32>> chunks;

        for (size_t at = 12; at + 8 <= bytes.getSize();)
        {
            const auto* data = static_cast<const char*> (bytes.getData()) + at;
            const auto size = juce::ByteOrder::littleEndianInt (data + 4);
            chunks[juce::String (data, 4)] = { at + 8, size };
            at += 8 + size + (size & 1);
        }

        return chunks;
    }
}

// Each 32-bit WAV says what its samples are: an integer input stays integer
// (within the float processing's 24-bit precision), and a float one has the
// format chunk's extension and the fact chunk, which sox and other readers
// expect of a float file.
TEST_F (RenderOutputTest, ThirtyTwoBitWavsKeepTheirSampleTypeInAWholeHeader)
{
    const auto signal = makeTestSignal ({ 2, 48000.0, 32 });
    std::vector<std::vector<juce::int32>> integers (2, std::vector<juce::int32> ((size_t) signal.getNumSamples()));

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            integers[(size_t) ch][(size_t) i] = (juce::int32) juce::jlimit (-2147483648.0, 2147483647.0,
                                                                           std::round (signal.getSample (ch, i) * 2147483648.0)) | 0x5a;
    writeInt32Wav (file ("int.wav"), integers, 48000);
    writeWav (file ("float.wav"), signal, 48000.0, 32);

    for (const auto* name : { "int.wav", "float.wav" })
    {
        const auto isFloat = juce::String (name) == "float.wav";
        const auto out = file (juce::String ("out-") + name);
        const auto run = render ({ file (name).getFullPathName(), out.getFullPathName(), "--bypass" });
        expectSucceeded (run, name);
        EXPECT_FALSE (run.standardOutput.contains ("(from")) << run.standardOutput;

        const auto output = readAudio (out);
        EXPECT_EQ (output.bitsPerSample, 32) << name;
        EXPECT_EQ (output.isFloat, isFloat) << name;

        juce::MemoryBlock bytes;
        ASSERT_TRUE (out.loadFileAsData (bytes));
        const auto chunks = chunksOf (bytes);
        ASSERT_EQ (chunks.count ("fmt "), 1u) << name;
        const auto [format, formatSize] = chunks.at ("fmt ");
        const auto* fmt = static_cast<const unsigned char*> (bytes.getData()) + format;
        EXPECT_GE (formatSize, 18u) << name << ": the format chunk has no extension";
        EXPECT_EQ (chunks.count ("fact"), isFloat ? 1u : 0u) << name;

        // The extensible chunk's sub-format starts with the plain format tag: 1 integer, 3 float.
        const auto tag = fmt[0] | (fmt[1] << 8);
        EXPECT_EQ (tag == 0xfffe ? fmt[24] : tag, isFloat ? 3 : 1) << name;

        if (isFloat)
        {
            expectSameSamples (readAudio (file (name)), output, name);
            continue;
        }

        const auto back = readInt32Samples (out);
        ASSERT_EQ (back.size(), 2u);

        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < integers[ch].size(); ++i)
                ASSERT_LE (std::abs ((juce::int64) back[ch][i] - integers[ch][i]), 128) << "channel " << ch << ", sample " << i;
    }
}

// Samples above full scale survive where OUT can hold them (a float WAV);
// an integer OUT clips them, and one warning line counts them.
TEST_F (RenderOutputTest, ClippingIntoAnIntegerFileIsCounted)
{
    auto signal = makeTestSignal ({ 1, 48000.0, 32 });
    signal.setSample (0, 100, 1.5f);
    signal.setSample (0, 200, -2.0f);
    writeWav (file ("in.wav"), signal, 48000.0, 32);

    const auto intoWav = render ({ file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName(), "--bypass" });
    expectSucceeded (intoWav, "float WAV");
    EXPECT_EQ (readAudio (file ("out.wav")).samples.getSample (0, 200), -2.0f);

    for (const auto* extension : { ".flac", ".aiff" })
    {
        const auto run = render ({ file ("in.wav").getFullPathName(), file (juce::String ("out") + extension).getFullPathName(), "--bypass" });
        EXPECT_EQ (run.exitCode, 0) << extension << ": " << run.standardError;
        const auto lines = juce::StringArray::fromLines (run.standardError.trimEnd());
        ASSERT_EQ (lines.size(), 1) << extension << ": " << run.standardError;
        EXPECT_TRUE (lines[0].startsWith ("tamsel-render: warning: 2 samples above full scale (up to +6.0 dBFS) were clipped in the 24-bit"))
            << lines[0];
    }
}

// Metadata JUCE reads and writes goes into OUT of the same format; any left
// behind (into another format) is named in one warning line.
TEST_F (RenderOutputTest, MetadataIsKeptOrItsLossIsSaid)
{
    const auto signal = makeTestSignal ({ 2, 48000.0, 24 });
    juce::StringPairArray metadata;
    metadata.set (juce::WavAudioFormat::riffInfoArtist, "A. Singer");
    metadata.set (juce::WavAudioFormat::bwavDescription, "take three");

    {
        juce::WavAudioFormat wav;
        file ("in.wav").deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file ("in.wav"));
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 2, 24, metadata, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()));
    }

    const auto intoWav = render ({ file ("in.wav").getFullPathName(), file ("out.wav").getFullPathName() });
    expectSucceeded (intoWav, "into WAV");

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file ("out.wav").createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->metadataValues[juce::WavAudioFormat::riffInfoArtist], "A. Singer");
    EXPECT_EQ (reader->metadataValues[juce::WavAudioFormat::bwavDescription], "take three");

    const auto intoFlac = render ({ file ("in.wav").getFullPathName(), file ("out.flac").getFullPathName() });
    EXPECT_EQ (intoFlac.exitCode, 0) << intoFlac.standardError;
    EXPECT_EQ (intoFlac.standardError.trimEnd(), "tamsel-render: warning: its WAV metadata is not kept in the FLAC output");

    // A tag written into the FLAC as tagging tools do, through libFLAC.
    auto* chain = FLAC__metadata_chain_new();
    ASSERT_TRUE (FLAC__metadata_chain_read (chain, file ("out.flac").getFullPathName().toRawUTF8()));
    auto* iterator = FLAC__metadata_iterator_new();
    FLAC__metadata_iterator_init (iterator, chain);
    auto* tags = FLAC__metadata_object_new (FLAC__METADATA_TYPE_VORBIS_COMMENT);
    FLAC__StreamMetadata_VorbisComment_Entry entry;
    ASSERT_TRUE (FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair (&entry, "ARTIST", "A. Singer"));
    ASSERT_TRUE (FLAC__metadata_object_vorbiscomment_append_comment (tags, entry, false));
    ASSERT_TRUE (FLAC__metadata_iterator_insert_block_after (iterator, tags));
    ASSERT_TRUE (FLAC__metadata_chain_write (chain, true, false));
    FLAC__metadata_iterator_delete (iterator);
    FLAC__metadata_chain_delete (chain);

    const auto fromFlac = render ({ file ("out.flac").getFullPathName(), file ("back.wav").getFullPathName() });
    EXPECT_EQ (fromFlac.exitCode, 0) << fromFlac.standardError;
    EXPECT_EQ (fromFlac.standardError.trimEnd(), "tamsel-render: warning: its 1 FLAC tag is not kept: JUCE's FLAC writer carries none");
}

// As cp does: a link as OUT (or as the plot) is written through, the link
// itself kept, also when it points at a file still to be made; an existing
// OUT that this user may not write is refused and left as it was, even in a
// folder that would let it be replaced.
TEST_F (RenderOutputTest, LinksAreWrittenThroughAndProtectedFilesRefused)
{
    const auto in = writeTestSignal ("in.wav", { 1, 48000.0, 16 });
    file ("real.wav").replaceWithText ("to be replaced\n");
    ASSERT_TRUE (file ("real.wav").createSymbolicLink (file ("link.wav"), true));
    std::filesystem::create_symlink ("made.wav", std::filesystem::u8path (file ("dangling.wav").getFullPathName().toStdString())); // relative, to a file not yet there
    ASSERT_TRUE (file ("real.png").createSymbolicLink (file ("plot.png"), true));

    for (const auto* link : { "link.wav", "dangling.wav" })
    {
        const auto run = render ({ in.getFullPathName(), file (link).getFullPathName(), "--plot", file ("plot.png").getFullPathName() });
        expectSucceeded (run, link);
        EXPECT_TRUE (file (link).isSymbolicLink()) << link << " was replaced by a plain file";
    }

    EXPECT_EQ (readAudio (file ("real.wav")).samples.getNumSamples(), (int) (signalSeconds * 48000.0));
    EXPECT_EQ (readAudio (file ("made.wav")).samples.getNumSamples(), (int) (signalSeconds * 48000.0));
    EXPECT_TRUE (file ("real.png").getSize() > 0);
    EXPECT_TRUE (file ("plot.png").isSymbolicLink());

    // Root may write anything, so as root the renderer runs as nobody, in a
    // folder everyone may write, against a file root owns.
    const auto protectedFile = file ("protected.wav");
    protectedFile.replaceWithText ("keep me\n");
    juce::StringArray launcher;

    if (geteuid() == 0)
    {
        launcher = { "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" };
        ASSERT_EQ (chmod (directory.getFullPathName().toRawUTF8(), 0777), 0);
    }
    else
    {
        ASSERT_EQ (chmod (protectedFile.getFullPathName().toRawUTF8(), 0444), 0);
    }

    const auto run = render ({ in.getFullPathName(), protectedFile.getFullPathName() }, launcher);
    EXPECT_NE (run.exitCode, 0);
    EXPECT_EQ (run.standardError.trimEnd(), "tamsel-render: cannot write OUT '" + protectedFile.getFullPathName() + "': permission denied");
    EXPECT_EQ (protectedFile.loadFileAsString(), juce::String ("keep me\r\n")); // as replaceWithText ends its lines
}
