// tamsel-render on a folder of 32 files of voice (the demo clip, twice over:
// about 20 s each), with --jobs 1 and then one job per core, in wall-clock
// time per batch. Ends with the speed-up of all cores over one.
#include "AvailableCores.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <iostream>
#include <vector>
#include <thread>

namespace
{
    // The benchmark names in main() spell out the batch size as text, so a new numFiles needs new
    // names there.
    constexpr int numFiles = 32, repeats = 2;

    // Set once in main() before a benchmark is registered; renderBatch() gets just its job count
    // as an argument and finds both folders through this.
    juce::File scratch;

    // Decodes the clip once into memory, then writes it to take00.wav up to take31.wav. Returns
    // false as soon as the clip cannot be read or a file cannot be written, and main() then
    // deletes what is there.
    bool writeInputs (const juce::File& folder)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (TAMSEL_DEMO_CLIP)));

        if (reader == nullptr)
            return false;

        juce::AudioBuffer<float> clip ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&clip, 0, clip.getNumSamples(), 0, true, true);

        for (int i = 0; i < numFiles; ++i)
        {
            juce::WavAudioFormat wav;
            auto stream = std::make_unique<juce::FileOutputStream> (folder.getChildFile ("take" + juce::String (i).paddedLeft ('0', 2) + ".wav"));
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), reader->sampleRate, (unsigned int) clip.getNumChannels(),
                                                                                  24, {}, 0));
            if (writer == nullptr)
                return false;

            // The writer now owns the stream. Until here the unique_ptr did, so a null writer
            // leaks nothing. The writer is destroyed at the end of each pass, which completes the
            // WAV header before a render reads the file.
            stream.release();

            for (int r = 0; r < repeats; ++r)
                if (! writer->writeFromAudioSampleBuffer (clip, 0, clip.getNumSamples()))
                    return false;
        }

        return true;
    }

    void renderBatch (benchmark::State& state, int jobs)
    {
        const auto in = scratch.getChildFile ("in"), out = scratch.getChildFile ("out");

        for (auto _ : state)
        {
            juce::ChildProcess process;
            const juce::StringArray command { TAMSEL_RENDER_PATH, in.getFullPathName(), out.getFullPathName(), "--jobs", juce::String (jobs) };

            if (! process.start (command, juce::ChildProcess::wantStdOut))
            {
                state.SkipWithError ("cannot start tamsel-render");
                return;
            }

            // Reading until the output ends comes before the wait: a child that fills the pipe
            // would block, and waiting for it first would then never end.
            process.readAllProcessOutput();
            process.waitForProcessToFinish (-1);

            if (process.getExitCode() != 0)
            {
                state.SkipWithError ("tamsel-render failed");
                return;
            }
        }

        // kIsRate divides by the elapsed time, here wall-clock because of UseRealTime(): 3 batches
        // of 32 files in 12 s give 96 / 12 = 8 files/s.
        state.counters["files/s"] = benchmark::Counter ((double) numFiles * (double) state.iterations(), benchmark::Counter::kIsRate);
    }

    // Keeps each run's time, in the order registered, so that the speed-up can be printed at the end.
    class Reporter : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns (const std::vector<Run>& runs) override
        {
            // Aggregates such as means are left out, and so are failed runs, whose time would make
            // the ratio meaningless.
            for (const auto& run : runs)
                if (run.run_type == Run::RT_Iteration && run.iterations > 0 && ! run.error_occurred)
                    secondsPerBatch.push_back (run.real_accumulated_time / (double) run.iterations);

            ConsoleReporter::ReportRuns (runs);
        }

        std::vector<double> secondsPerBatch;
    };
}

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("tamsel-render-benchmark-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));

    if (! scratch.getChildFile ("in").createDirectory() || ! scratch.getChildFile ("out").createDirectory()
        || ! writeInputs (scratch.getChildFile ("in")))
    {
        std::cerr << "cannot write the input files under " << scratch.getFullPathName() << std::endl;
        scratch.deleteRecursively();
        return 1;
    }

    const auto cores = availableCores();
    const std::string oneName = "batch of 32/jobs:1", allName = "batch of 32/jobs:" + std::to_string (cores);
    benchmark::RegisterBenchmark (oneName.c_str(), renderBatch, 1)->UseRealTime()->Iterations (3)->Unit (benchmark::kMillisecond);

    // With one core the second benchmark would repeat the first under the same name.
    if (cores > 1)
        benchmark::RegisterBenchmark (allName.c_str(), renderBatch, cores)->UseRealTime()->Iterations (3)->Unit (benchmark::kMillisecond);

    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    scratch.deleteRecursively();

    const auto& seconds = reporter.secondsPerBatch;

    // A ratio needs two entries; if one of the two runs failed or was filtered out, no line is
    // printed. 12 s against 3 s prints 4.00x.
    if (seconds.size() == 2 && seconds[1] > 0.0)
        std::cout << "speed-up of " << cores << " jobs over 1: " << juce::String (seconds[0] / seconds[1], 2) << "x on "
                  << cores << " cores" << std::endl;

    return 0;
}
