/*
 * Runs the command-line renderer on one faulty input or argument list after another and checks
 * that it refuses each in the same way. The test first fills the scratch folder with damaged,
 * unsuitable and aliased files, then records the folder's contents, and only then works through a
 * table of cases. The cases share that folder and that one record, so each relies on the ones
 * before it having changed nothing. A new input file therefore has to be made before the record is
 * taken, and a new mistake is usually one more row in the table.
 */
#include "RenderFixture.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

namespace
{
    // Adds to the fixture the means of comparing the whole scratch folder before and after a run.
    class RenderErrorTest : public RenderFixture
    {
    protected:
        // Every file in the scratch folder, hidden ones too, with its contents.
        std::map<juce::String, juce::MemoryBlock> snapshot() const
        {
            // Keyed by path and thus sorted, so two snapshots compare equal whatever order the
            // directory is listed in.
            std::map<juce::String, juce::MemoryBlock> files;

            for (const auto& entry : juce::RangedDirectoryIterator (directory, true, "*", juce::File::findFiles))
            {
                // A fresh block for each file, because loadFileAsData appends to what the block
                // already holds.
                juce::MemoryBlock contents;
                entry.getFile().loadFileAsData (contents);
                // The relative path keeps files of the same name in different subfolders apart.
                files[entry.getFile().getRelativePathFrom (directory)] = contents;
            }

            return files;
        }
    };
}

// Each mistake ends the run with one line on stderr naming it, a non-zero
// exit, nothing on stdout, and the folder exactly as it was: no OUT, no
// temporary file left behind, IN untouched.
TEST_F (RenderErrorTest, BadInputGivesOneLineAndLeavesNoOutput)
{
    const auto good = writeTestSignal ("good.wav", { 2, 48000.0, 24 });
    // Only builds a full path; the file need not exist, which the cases with absent.wav and
    // nowhere depend on.
    const auto path = [this] (const char* name) { return directory.getChildFile (name).getFullPathName(); };

    directory.getChildFile ("text.wav").replaceWithText ("this is not audio\n");
    writeTestSignal ("three.wav", { 3, 48000.0, 24 });
    // Serves as a folder given for IN, as an existing destination for the batch cases, and as the
    // step in folder/../good.wav, which resolves only if the folder is there.
    directory.getChildFile ("folder").createDirectory();
    // A second name for good.wav: writing to the link would overwrite the input, though the two
    // paths differ as text.
    ASSERT_TRUE (good.createSymbolicLink (directory.getChildFile ("link.wav"), true));

    // A float file that turns bad several blocks in, so the output is already under way.
    auto broken = makeTestSignal ({ 1, 48000.0, 32 });
    // Sample 20000 at 48 kHz lies at 20000 / 48000 = 0.417 s, the time the error message has to
    // give.
    broken.setSample (0, 20000, std::numeric_limits<float>::quiet_NaN());
    writeWav (directory.getChildFile ("nan.wav"), broken, 48000.0, 32);

    // Copies cut to half their bytes: each format's header still promises the whole length.
    for (const auto* extension : { ".wav", ".aiff", ".flac" })
    {
        // The renderer itself makes the copy in each format, with bypass on, from the one good
        // file.
        const auto whole = directory.getChildFile (juce::String ("whole") + extension);
        ASSERT_EQ (render ({ good.getFullPathName(), whole.getFullPathName(), "--bypass" }).exitCode, 0) << extension;
        juce::MemoryBlock bytes;
        ASSERT_TRUE (whole.loadFileAsData (bytes));
        // Half of the WAV or AIFF bytes hold about half of the 1.20 s, hence the 0.60 s in the
        // expected messages. FLAC is compressed, so its bytes do not map evenly to time and its
        // case leaves the length found open.
        ASSERT_TRUE (directory.getChildFile (juce::String ("half") + extension).replaceWithData (bytes.getData(), bytes.getSize() / 2));

        // One byte short: the last frame is incomplete, so it counts as missing.
        ASSERT_TRUE (directory.getChildFile (juce::String ("byte-short") + extension).replaceWithData (bytes.getData(), bytes.getSize() - 1));
        // Only the damaged copies are wanted from here on, and the name whole.wav is used again
        // below.
        ASSERT_TRUE (whole.deleteFile());
    }

    // Headers that disagree with what follows them: a data chunk that counts
    // nothing before the whole clip (as a recorder that stopped early leaves
    // it), a WAV header cut a byte short of its end and a whole header with
    // no samples after it.
    {
        const auto whole = directory.getChildFile ("whole.wav");
        ASSERT_EQ (render ({ good.getFullPathName(), whole.getFullPathName(), "--bypass" }).exitCode, 0);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (whole.loadFileAsData (bytes));
        auto* begin = static_cast<char*> (bytes.getData());
        const char id[] { 'd', 'a', 't', 'a' };
        // Finds the chunk by its four letters instead of assuming a fixed header length. The id
        // array has no terminating zero, so id + 4 is exactly its end.
        auto* data = std::search (begin, begin + bytes.getSize(), id, id + 4);
        // std::search returns the end when nothing matches, and the memset below would then write
        // past the buffer.
        ASSERT_NE (data, begin + bytes.getSize());
        // The chunk's four-byte length comes right after its id. Only that is zeroed; the samples
        // behind it stay, so the header promises 0.00 s while 1.20 s follow.
        std::memset (data + 4, 0, 4);
        ASSERT_TRUE (directory.getChildFile ("empty-data.wav").replaceWithData (bytes.getData(), bytes.getSize()));

        ASSERT_TRUE (whole.deleteFile());

        // The 44-byte header of a 16-bit mono WAV at 48 kHz, with no samples.
        const unsigned char header[] { 'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                       0x80, 0xbb, 0, 0, 0, 0x77, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0, 0, 0, 0 };
        ASSERT_TRUE (directory.getChildFile ("header-only.wav").replaceWithData (header, sizeof (header)));
        // Keeps 43 of the 44 bytes; both this file and the whole header must be reported as
        // holding no audio.
        ASSERT_TRUE (directory.getChildFile ("header-short.wav").replaceWithData (header, sizeof (header) - 1));
    }

    const auto in = good.getFullPathName();
    // Nothing creates this file beforehand, so if it appears after a run the snapshot comparison
    // fails.
    const auto out = path ("out.wav");

    // One faulty command line. The name only labels failures, and message is a part of the error
    // line, not the whole of it.
    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        juce::String message;
    };

    // Several rows sit just past a limit, such as -80.5 against -80 and 16385 against 16384. The
    // value 99999999999999999999 does not fit in 64 bits and must still get the range message.
    // Negative thresholds appear both as a separate argument and after an equals sign, so a
    // leading minus must not turn a value into an option. The missing destination folder is tried
    // with and without a closing slash, and each form has its own message.
    const Case cases[] {
        { "no files",                 {},                                              "expected IN and OUT" },
        { "one file",                 { in },                                          "expected IN and OUT" },
        { "three files, no folder",   { in, out, path ("more.wav") },                  "last argument must be an existing folder" },
        { "missing input",            { path ("absent.wav"), out },                    "cannot find" },
        { "input is a folder",        { path ("folder"), out },                        "is a folder" },
        { "input is not audio",       { path ("text.wav"), out },                      "not a readable WAV, AIFF or FLAC file" },
        { "three channels",           { path ("three.wav"), out },                     "has 3 channels" },
        { "WAV cut in half",          { path ("half.wav"), out },                      "promises 1.20 s but it holds 0.60 s (0.60 s missing)" },
        { "AIFF cut in half",         { path ("half.aiff"), out },                     "promises 1.20 s but it holds 0.60 s (0.60 s missing)" },
        { "FLAC cut in half",         { path ("half.flac"), out },                     "is cut short: its header promises 1.20 s but" },
        { "WAV a byte short",         { path ("byte-short.wav"), out },                "holds 1.20 s (1 sample missing)" },
        { "AIFF a byte short",        { path ("byte-short.aiff"), out },               "holds 1.20 s (1 sample missing)" },
        { "FLAC a byte short",        { path ("byte-short.flac"), out },               "is cut short: its header promises 1.20 s but" },
        { "not-a-number sample",      { path ("nan.wav"), out },                       "not a number (NaN or infinity) at 0.417 s" },
        { "data chunk counts nothing", { path ("empty-data.wav"), out },               "header promises 0.00 s but 1.20 s more of audio follow" },
        { "WAV header only",          { path ("header-only.wav"), out },               "holds no audio" },
        { "WAV header a byte short",  { path ("header-short.wav"), out },              "holds no audio" },
        { "threshold below range",    { in, out, "--threshold", "-80.5" },             "--threshold -80.5 is outside -80 dB to -10 dB" },
        { "threshold above range",    { in, out, "--threshold=-9" },                   "--threshold -9 is outside -80 dB to -10 dB" },
        { "frequency above range",    { in, out, "--frequency", "20001" },             "is outside 1000 Hz to 20000 Hz" },
        { "attack below range",       { in, out, "--attack", "0" },                    "is outside 0.1 ms to 100 ms" },
        { "release above range",      { in, out, "--release", "1001" },                "is outside 1 ms to 1000 ms" },
        { "ratio below range",        { in, out, "--ratio", "0.5" },                   "is outside 1:1 to 50:1" },
        { "unknown option",           { in, out, "--gain", "3" },                      "unknown option '--gain'" },
        { "unknown short option",     { in, out, "-x" },                               "unknown option '-x'" },
        { "missing value",            { in, out, "--ratio" },                          "missing value for --ratio" },
        { "word for a number",        { in, out, "--threshold", "loud" },              "--threshold expects a number, got 'loud'" },
        { "number with junk",         { in, out, "--ratio", "4x" },                    "--ratio expects a number, got '4x'" },
        { "nan for a number",         { in, out, "--release", "nan" },                 "--release expects a number" },
        { "empty value",              { in, out, "--attack=" },                        "--attack expects a number" },
        { "value for bypass",         { in, out, "--bypass=1" },                       "--bypass takes no value" },
        { "block of zero",            { in, out, "--block", "0" },                     "is outside 1 to 16384 samples" },
        { "block too large",          { in, out, "--block", "16385" },                 "is outside 1 to 16384 samples" },
        { "block far too large",      { in, out, "--block", "99999999999999999999" },  "is outside 1 to 16384 samples" },
        { "negative block",           { in, out, "--block", "-4" },                    "--block expects a whole number" },
        { "fractional block",         { in, out, "--block", "12.5" },                  "--block expects a whole number" },
        { "out is in",                { in, in },                                      "same file as IN" },
        { "out is in through ./",     { in, directory.getFullPathName() + "/./good.wav" }, "same file as IN" },
        { "out is in through ..",     { in, path ("folder") + "/../good.wav" },        "same file as IN" },
        { "out is a link to in",      { in, path ("link.wav") },                       "same file as IN" },
        { "out in a missing folder",  { in, path ("nowhere") + "/out.wav" },           "its folder does not exist" },
        { "folder into a missing one", { path ("folder"), path ("nowhere") },          "and '" + path ("nowhere") + "' does not exist; make it first" },
        { "folder into a missing one/", { path ("folder"), path ("nowhere") + "/" },   "with a folder as IN the last argument must be an existing folder" },
        { "files into a missing one", { in, in, path ("nowhere") },                    "with several inputs the last argument must be an existing folder" },
        { "unknown out extension",    { in, path ("out.mp3") },                        "the extension must be .wav, .aif, .aiff or .flac" },
        { "no out extension",         { in, path ("out") },                            "the extension must be" },
        { "jobs of zero",             { in, path ("folder"), "--jobs", "0" },          "--jobs 0 is outside 1 to 256" },
        { "jobs not a number",        { in, path ("folder"), "--jobs=all" },           "--jobs expects a whole number" },
        { "unknown filter mode",      { in, out, "--filter-mode", "Notch" },           "--filter-mode expects Bandpass or Highpass, got 'Notch'" },
        { "filter mode by index",     { in, out, "--filter-mode=1" },                  "--filter-mode expects Bandpass or Highpass" },
        { "plot not a png",           { in, out, "--plot", path ("plot.jpg") },        "--plot must name a .png file" },
        { "plot in a missing folder", { in, out, "--plot", path ("nowhere") + "/p.png" }, "its folder does not exist" },
        { "plot file in a batch",     { in, path ("folder"), "--plot", path ("p.png") }, "--plot must name an existing folder" },
    };

    // Taken after the last input is made and before the first run. It is the baseline for every
    // case, so a file left behind by one case also fails those after it; look at the first
    // failure.
    const auto before = snapshot();

    for (const auto& c : cases)
    {
        const auto run = render (c.arguments);
        // Without trimEnd the closing line break could count towards the lines; only breaks inside
        // the message should.
        const auto lines = juce::StringArray::fromLines (run.standardError.trimEnd());

        // EXPECT rather than ASSERT, so one failing case does not keep the remaining ones from
        // running.
        EXPECT_NE (run.exitCode, 0) << c.name;
        EXPECT_EQ (lines.size(), 1) << c.name << ": " << run.standardError;
        // If stderr was empty there is no first line, but StringArray gives an empty string for an
        // index out of range, so this fails as a check and does not crash.
        EXPECT_TRUE (lines[0].startsWith ("tamsel-render: ")) << c.name << ": " << run.standardError;
        EXPECT_TRUE (lines[0].contains (c.message)) << c.name << ": " << run.standardError;
        EXPECT_TRUE (run.standardOutput.isEmpty()) << c.name << ": " << run.standardOutput;
        // Compares names and bytes, so an added, removed or altered file shows up. Comparing
        // inside EXPECT_TRUE makes a failure print the case's name and not the files' contents.
        EXPECT_TRUE (snapshot() == before) << c.name << ": the folder changed";
    }
}
