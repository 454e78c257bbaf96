#include "RenderFixture.h"

#include "ActivityPlot.h"

#include <csignal>

namespace
{
    class RenderBatchTest : public RenderFixture
    {
    protected:
        juce::File file (const juce::String& path) const { return directory.getChildFile (path); }

        juce::File folder (const juce::String& path) const
        {
            const auto result = file (path);
            EXPECT_TRUE (result.createDirectory().wasOk()) << path;
            return result;
        }

        // Names of everything in a folder, hidden files too, sorted.
        static juce::StringArray namesIn (const juce::File& dir)
        {
            juce::StringArray names;

            for (const auto& entry : juce::RangedDirectoryIterator (dir, false, "*", juce::File::findFilesAndDirectories))
                names.add (entry.getFile().getFileName());

            names.sort (false);
            return names;
        }

        // The test signal in another format, through the bypassed renderer, which keeps it bit for bit.
        void writeAs (const juce::File& target, const TestSignalShape& shape) const
        {
            const auto wav = writeTestSignal ("source.wav", shape);
            ASSERT_EQ (render ({ wav.getFullPathName(), target.getFullPathName(), "--bypass" }).exitCode, 0) << target.getFileName();
            wav.deleteFile();
        }

        static juce::StringArray tableRows (const RenderRun& run)
        {
            return juce::StringArray::fromLines (run.standardOutput.trimEnd());
        }
    };
}

// A folder and a loose file go into one folder under their own names and
// formats, several at once; each comes out exactly as rendering it alone
// does, and the table gives the same figures as each one's summary.
TEST_F (RenderBatchTest, RendersFoldersAndFilesAsEachAloneWouldBe)
{
    const auto takes = folder ("takes");
    writeAs (takes.getChildFile ("a.wav"), { 2, 48000.0, 24 });
    writeAs (takes.getChildFile ("b.flac"), { 1, 44100.0, 16 });
    writeAs (takes.getChildFile ("c.aiff"), { 2, 96000.0, 24 });
    takes.getChildFile ("notes.txt").replaceWithText ("not audio, and not taken\n");
    folder ("takes/older");
    writeAs (file ("takes/older/d.wav"), {});
    writeAs (file ("extra.wav"), { 1, 48000.0, 32 });

    const auto out = folder ("out"), plots = folder ("plots");
    const juce::StringArray settings { "--threshold", "-30", "--ratio", "4" };

    auto arguments = juce::StringArray { takes.getFullPathName(), file ("extra.wav").getFullPathName(), out.getFullPathName(),
                                         "--jobs", "3", "--plot", plots.getFullPathName() };
    arguments.addArray (settings);
    const auto run = render (arguments);

    EXPECT_EQ (run.exitCode, 0) << run.standardError;
    EXPECT_TRUE (run.standardError.isEmpty()) << run.standardError;
    EXPECT_EQ (namesIn (out), juce::StringArray ({ "a.wav", "b.flac", "c.aiff", "extra.wav" }));
    EXPECT_EQ (namesIn (plots), juce::StringArray ({ "a.png", "b.png", "c.png", "extra.png" }));

    const auto rows = tableRows (run);
    ASSERT_EQ (rows.size(), 6) << run.standardOutput;
    EXPECT_TRUE (rows[0].startsWith ("File")) << rows[0];
    EXPECT_TRUE (rows[5].startsWith ("4 of 4 files rendered")) << rows[5];

    const auto single = folder ("single");
    const juce::StringArray names { "a.wav", "b.flac", "c.aiff", "extra.wav" };

    for (int i = 0; i < names.size(); ++i)
    {
        const auto input = names[i] == "extra.wav" ? file ("extra.wav") : takes.getChildFile (names[i]);
        auto alone = juce::StringArray { input.getFullPathName(), single.getChildFile (names[i]).getFullPathName() };
        alone.addArray (settings);
        const auto aloneRun = render (alone);
        ASSERT_EQ (aloneRun.exitCode, 0) << names[i] << ": " << aloneRun.standardError;

        expectSameSamples (readAudio (single.getChildFile (names[i])), readAudio (out.getChildFile (names[i])), names[i]);
        EXPECT_EQ (readAudio (out.getChildFile (names[i])).bitsPerSample, readAudio (input).bitsPerSample) << names[i];

        const auto peak = aloneRun.standardOutput.fromFirstOccurrenceOf ("peak gain reduction ", false, false)
                              .upToFirstOccurrenceOf (",", false, false);
        const auto row = juce::StringArray::fromTokens (rows[i + 1], " ", "");
        EXPECT_EQ (row[0], names[i]) << rows[i + 1];
        EXPECT_TRUE (rows[i + 1].contains (" 1.20 s ")) << rows[i + 1];
        EXPECT_TRUE (rows[i + 1].contains (" " + peak + " ")) << rows[i + 1] << " against " << aloneRun.standardOutput;
        EXPECT_TRUE (rows[i + 1].trimEnd().endsWithChar ('%')) << rows[i + 1];
    }

    // As cp does, one file and an existing folder: the file goes in under its name.
    const auto one = folder ("one");
    EXPECT_EQ (render ({ file ("extra.wav").getFullPathName(), one.getFullPathName() }).exitCode, 0);
    EXPECT_EQ (namesIn (one), juce::StringArray ({ "extra.wav" }));
}

// Each file that cannot be rendered is named once on stderr with its error;
// the others still finish, only they leave an output, and the exit says
// that something failed.
TEST_F (RenderBatchTest, AFailedFileIsNamedAndTheOthersStillFinish)
{
    const auto good = writeTestSignal ("good.wav", {});
    writeTestSignal ("later.wav", {});
    juce::MemoryBlock bytes;
    ASSERT_TRUE (good.loadFileAsData (bytes));
    ASSERT_TRUE (file ("cut.wav").replaceWithData (bytes.getData(), bytes.getSize() / 2));
    file ("text.wav").replaceWithText ("this is not audio\n");
    folder ("empty");
    folder ("one");
    folder ("two");
    writeTestSignal ("one/same.wav", {});
    writeTestSignal ("two/same.wav", {});
    const auto out = folder ("out");

    const auto run = render ({ good.getFullPathName(), file ("cut.wav").getFullPathName(), file ("text.wav").getFullPathName(),
                               file ("empty").getFullPathName(), file ("one/same.wav").getFullPathName(),
                               file ("two/same.wav").getFullPathName(), file ("later.wav").getFullPathName(),
                               out.getFullPathName(), "--jobs", "2" });

    EXPECT_NE (run.exitCode, 0);
    EXPECT_EQ (namesIn (out), juce::StringArray ({ "good.wav", "later.wav", "same.wav" }));

    const auto errors = juce::StringArray::fromLines (run.standardError.trimEnd());
    ASSERT_EQ (errors.size(), 4) << run.standardError;
    EXPECT_TRUE (errors[0].startsWith ("tamsel-render: cut.wav: ") && errors[0].contains ("cut short")) << errors[0];
    EXPECT_TRUE (errors[1].startsWith ("tamsel-render: text.wav: ") && errors[1].contains ("not a readable")) << errors[1];
    EXPECT_TRUE (errors[2].startsWith ("tamsel-render: empty: ") && errors[2].contains ("holds no WAV, AIFF or FLAC file")) << errors[2];
    EXPECT_TRUE (errors[3].startsWith ("tamsel-render: same.wav: ") && errors[3].contains ("is also the output of")) << errors[3];

    const auto rows = tableRows (run);
    ASSERT_EQ (rows.size(), 9) << run.standardOutput;

    for (const auto index : { 1, 5, 7 })
        EXPECT_TRUE (rows[index].contains ("1.20 s")) << rows[index];

    for (const auto index : { 2, 3, 4, 6 })
        EXPECT_TRUE (rows[index].contains ("failed")) << rows[index];

    EXPECT_TRUE (rows[8].startsWith ("3 of 7 files rendered") && rows[8].endsWith ("4 failed")) << rows[8];

    // Into the inputs' own folder every file would overwrite itself.
    const auto same = render ({ file ("one").getFullPathName(), file ("one").getFullPathName() });
    EXPECT_NE (same.exitCode, 0);
    EXPECT_TRUE (same.standardError.contains ("same.wav: OUT is the same file as IN")) << same.standardError;
}

// Inputs whose names differ only in their extension keep theirs in their
// plots' names; a plot whose name is taken even so (or that cannot be
// written) is named on stderr, and its file is rendered all the same.
TEST_F (RenderBatchTest, APlotNeverCostsARender)
{
    const auto takes = folder ("takes");
    writeAs (takes.getChildFile ("take.wav"), { 1, 48000.0, 16 });
    writeAs (takes.getChildFile ("take.aiff"), { 1, 48000.0, 16 });
    writeAs (takes.getChildFile ("other.flac"), { 1, 48000.0, 16 });
    const auto out = folder ("out"), plots = folder ("plots");

    const auto run = render ({ takes.getFullPathName(), out.getFullPathName(), "--plot", plots.getFullPathName() });
    EXPECT_EQ (run.exitCode, 0) << run.standardError;
    EXPECT_TRUE (run.standardError.isEmpty()) << run.standardError;
    EXPECT_EQ (namesIn (out), juce::StringArray ({ "other.flac", "take.aiff", "take.wav" }));
    EXPECT_EQ (namesIn (plots), juce::StringArray ({ "other.png", "take.aiff.png", "take.wav.png" }));

    // take.wav.flac's plot would be take.wav.png, which take.wav has.
    writeAs (takes.getChildFile ("take.wav.flac"), { 1, 48000.0, 16 });
    const auto again = folder ("again"), morePlots = folder ("more-plots");
    const auto taken = render ({ takes.getFullPathName(), again.getFullPathName(), "--plot", morePlots.getFullPathName() });
    EXPECT_NE (taken.exitCode, 0);
    EXPECT_EQ (namesIn (again), juce::StringArray ({ "other.flac", "take.aiff", "take.wav", "take.wav.flac" }));
    EXPECT_EQ (namesIn (morePlots), juce::StringArray ({ "other.png", "take.aiff.png", "take.wav.png" }));
    const auto errors = juce::StringArray::fromLines (taken.standardError.trimEnd());
    ASSERT_EQ (errors.size(), 1) << taken.standardError;
    EXPECT_TRUE (errors[0].startsWith ("tamsel-render: take.wav.flac: its plot") && errors[0].endsWith ("rendered without a plot")) << errors[0];
    EXPECT_TRUE (tableRows (taken)[5].startsWith ("4 of 4 files rendered")) << taken.standardOutput;

    // Without a font the plot would hold no word: it is refused, the render kept.
    const auto fontless = folder ("no-fonts");
    const auto single = render ({ file ("takes/take.wav").getFullPathName(), file ("single.wav").getFullPathName(),
                                  "--plot", file ("single.png").getFullPathName() },
                                { "env", "JUCE_FONT_PATH=" + fontless.getFullPathName() });
    EXPECT_EQ (single.exitCode, 1);
    EXPECT_TRUE (file ("single.wav").existsAsFile());
    EXPECT_FALSE (file ("single.png").exists());
    EXPECT_TRUE (single.standardOutput.startsWith ("take.wav -> single.wav: 1.20 s")) << single.standardOutput;
    EXPECT_EQ (single.standardError.trimEnd(),
               "tamsel-render: cannot draw the plot's text: no font is installed (the package fonts-dejavu-core has one)");
}

// The picture shows the gain reduction where the bursts are and none in the
// gaps between them, where the 5 ms release has long let go.
TEST_F (RenderBatchTest, PlotShowsTheReductionWhereTheBurstsAre)
{
    const auto in = writeTestSignal ("in.wav", { 2, 48000.0, 24 });
    const auto plot = file ("in.png");
    const auto run = render ({ in.getFullPathName(), file ("out.wav").getFullPathName(), "--release", "5", "--plot", plot.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.standardError;

    const auto image = juce::ImageFileFormat::loadFrom (plot);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), ActivityPlot::width);
    EXPECT_EQ (image.getHeight(), ActivityPlot::height);

    const auto reducesAt = [&image] (double seconds)
    {
        const auto x = ActivityPlot::left + (int) (seconds / signalSeconds * ActivityPlot::columns);

        for (int y = ActivityPlot::reductionTop; y < ActivityPlot::reductionTop + ActivityPlot::reductionHeight; ++y)
            if (image.getPixelAt (x, y).getARGB() == ActivityPlot::reductionArgb)
                return true;

        return false;
    };

    for (auto burst = firstBurstSeconds; burst + burstSeconds <= signalSeconds; burst += burstPeriodSeconds)
    {
        EXPECT_TRUE (reducesAt (burst + burstSeconds / 2.0)) << "burst at " << burst << " s";
        EXPECT_FALSE (reducesAt (burst + burstSeconds + 0.08)) << "gap after the burst at " << burst << " s";
    }

    EXPECT_FALSE (reducesAt (firstBurstSeconds / 2.0)) << "before the first burst";
}

// Stopped while several files are being written, the batch removes every
// unfinished file: the destination keeps nothing, hidden files included.
TEST_F (RenderBatchTest, AnInterruptedBatchLeavesNoPartialFiles)
{
    const auto takes = folder ("takes");
    const TestSignalShape shape { 2, 48000.0, 24 };
    auto signal = makeTestSignal (shape);
    juce::AudioBuffer<float> longSignal (2, signal.getNumSamples() * 16);

    for (int copy = 0; copy < 16; ++copy)
        for (int ch = 0; ch < 2; ++ch)
            longSignal.copyFrom (ch, copy * signal.getNumSamples(), signal, ch, 0, signal.getNumSamples());

    for (const auto* name : { "a.wav", "b.wav", "c.wav", "d.wav" })
        writeWav (takes.getChildFile (name), longSignal, shape.sampleRate, shape.bitsPerSample);

    const auto out = folder ("out");

    // Tiny blocks make each file take long enough for both jobs to be caught half-way.
    const auto script = juce::String ("exec 2>/dev/null; \"$0\" \"$1\" \"$2\" --jobs 2 --block 4 & pid=$!; "
                                      "until [ \"$(ls -A \"$2\" | wc -l)\" -ge 2 ]; do sleep 0.005; done; "
                                      "kill -TERM $pid; wait $pid; echo $?");
    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { "/bin/sh", "-c", script, TAMSEL_RENDER_PATH, takes.getFullPathName(),
                                                    out.getFullPathName() }));
    const auto exitCode = process.readAllProcessOutput().trim();
    ASSERT_TRUE (process.waitForProcessToFinish (60000));

    EXPECT_EQ (exitCode, juce::String (128 + SIGTERM)) << "the batch ran to its end before it could be stopped";
    EXPECT_TRUE (namesIn (out).isEmpty()) << namesIn (out).joinIntoString (", ");
}
