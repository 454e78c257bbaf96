/*
 * Renders a list of files into one folder on several threads and reports the outcome. The
 * constructor does the planning: it expands the inputs into entries, names their plots and marks
 * the entries whose output would collide with another file. run then lets renderAll share the
 * entries out among worker threads, and once these are joined it prints the errors, warnings and
 * table from what they left in the entries. An entry's error text decides its path: one that is
 * set before rendering keeps the file from being rendered, and one caught during rendering leaves
 * its result empty.
 */
#include "BatchRender.h"

#include "AvailableCores.h"
#include "ProgressBar.h"
#include "RenderError.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
    // Filters what a folder contains. The leading dot is tested besides isHidden because on
    // Windows hiding is a file attribute and the name alone hides nothing.
    bool isAudioFile (const juce::File& file)
    {
        return file.hasFileExtension ("wav;aif;aiff;flac") && ! file.isHidden() && ! file.getFileName().startsWithChar ('.');
    }

    // The path in quotes, for messages.
    std::string quoted (const juce::File& file)
    {
        return "'" + file.getFullPathName().toStdString() + "'";
    }

    // A file as a case-insensitive file system sees it, so two names that
    // differ only in case count as one file everywhere; the parts that exist
    // are resolved, which sees through links.
    juce::String fileKey (const juce::File& file)
    {
        std::error_code error;
        // The overload with an error code does not throw; when it fails, the unresolved full path
        // serves as the key. Because of the lower case, Take.wav and take.wav also collide on a
        // file system that could keep them apart.
        const auto path = std::filesystem::weakly_canonical (std::filesystem::u8path (file.getFullPathName().toStdString()), error);
        return (error ? file.getFullPathName() : juce::String::fromUTF8 (path.u8string().c_str())).toLowerCase();
    }
}

// The order is fixed: namePlots counts names over the complete list, and refuseCollisions compares
// the outputs and plots set before it. The options are kept by reference and must outlive this
// object.
BatchRender::BatchRender (const RenderOptions& o) : options (o)
{
    addInputs();
    namePlots();
    refuseCollisions();
}

void BatchRender::addInputs()
{
    const auto add = [this] (const juce::File& input, const juce::String& error)
    {
        Entry entry;
        entry.input = input;
        entry.name = input.getFileName();
        entry.output = options.destination.getChildFile (input.getFileName());
        entry.error = error;
        entries.push_back (entry);
    };

    for (const auto& input : options.inputs)
    {
        // A file named directly is added without a look at its name or existence; isAudioFile
        // filters only what a folder yields.
        if (! input.isDirectory())
        {
            add (input, {});
            continue;
        }

        // A folder's own audio files, by name; its subfolders are left alone.
        auto files = input.findChildFiles (juce::File::findFiles, false, "*");
        files.sort();
        auto found = false;

        for (const auto& file : files)
        {
            if (isAudioFile (file))
            {
                add (file, {});
                found = true;
            }
        }

        // The folder itself becomes an entry with an error, so it is reported and counted as
        // failed instead of vanishing from the table.
        if (! found)
            add (input, quoted (input) + " holds no WAV, AIFF or FLAC file");
    }
}

// Works in two passes, since whether a name is shared is known only after all entries are counted.
// For take.wav, take.aiff and song.flac the count of take.png is 2 and of song.png is 1, which
// gives take.wav.png, take.aiff.png and song.png.
void BatchRender::namePlots()
{
    if (options.plot == juce::File())
        return;

    // NAME.png, or NAME.EXT.png for inputs whose names differ only in their
    // extension (take.wav and take.aiff), so that neither loses its plot.
    const auto plainName = [this] (const Entry& entry) { return fileKey (options.plot.getChildFile (entry.input.getFileNameWithoutExtension() + ".png")); };
    std::map<juce::String, int> numSharing;

    for (const auto& entry : entries)
        ++numSharing[plainName (entry)];

    for (auto& entry : entries)
        entry.plot = options.plot.getChildFile ((numSharing[plainName (entry)] > 1 ? entry.input.getFileName()
                                                                                   : entry.input.getFileNameWithoutExtension())
                                                + ".png");
}

void BatchRender::refuseCollisions()
{
    // Each job writes only where no other job reads or writes, so parallel
    // renders never overwrite each other's input or output. One key per
    // file keeps this linear in the number of files.
    std::map<juce::String, std::vector<size_t>> inputs;
    // Each maps a key to the first entry that claimed it. emplace leaves an existing claim alone
    // and returns it, which is how the messages below can name the other input.
    std::map<juce::String, size_t> outputs, plots;

    // All inputs are gathered before any output is tested, because an early entry's output may be
    // a later entry's input. The value is a list since the same file can be given more than once.
    for (size_t i = 0; i < entries.size(); ++i)
        inputs[fileKey (entries[i].input)].push_back (i);

    for (size_t i = 0; i < entries.size(); ++i)
    {
        auto& entry = entries[i];
        const auto outputKey = fileKey (entry.output);
        const auto readers = inputs.find (outputKey);
        const auto [output, outputIsNew] = outputs.emplace (outputKey, i);

        if (entry.error.isNotEmpty())
            continue;

        // An entry's own input does not count here, only another's. With a/take.wav and b/take.wav
        // both going to out/take.wav, the first entry claims the output and is rendered, while the
        // second gets the error naming a/take.wav. A plot is claimed only by an entry that passed
        // both output tests.
        if (readers != inputs.end() && std::any_of (readers->second.begin(), readers->second.end(), [i] (size_t j) { return j != i; }))
            entry.error = "its output " + juce::String (quoted (entry.output)) + " would overwrite another input";
        else if (! outputIsNew)
            entry.error = "its output " + juce::String (quoted (entry.output)) + " is also the output of "
                        + quoted (entries[output->second].input);
        else if (entry.plot != juce::File())
            if (const auto [plot, plotIsNew] = plots.emplace (fileKey (entry.plot), i); ! plotIsNew)
                entry.plotError = "its plot " + juce::String (quoted (entry.plot)) + " would also be the plot of "
                                + quoted (entries[plot->second].input) + "; rendered without a plot";

        // A plot that cannot be made costs only the plot, never the render.
        if (entry.plotError.isNotEmpty())
            entry.plot = juce::File();
    }
}

bool BatchRender::run()
{
    // No more threads than files, and at least one: 3 files with 8 jobs asked for use 3. A jobs
    // value that is not positive stands for the number of available cores.
    const auto numWorkers = (int) std::max<size_t> (1, std::min<size_t> (entries.size(),
                                                     (size_t) (options.jobs > 0 ? options.jobs : availableCores())));
    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    // Returns only after the workers are joined, so the entries can be read below without a lock,
    // and the messages come out in input order whatever order the files finished in.
    renderAll (numWorkers);

    auto allRendered = true;

    for (const auto& entry : entries)
    {
        if (entry.error.isNotEmpty())
            std::cerr << "tamsel-render: " << entry.name << ": " << entry.error << std::endl;

        for (const auto& warning : entry.warnings)
            std::cerr << "tamsel-render: warning: " << entry.name << ": " << warning << std::endl;

        if (entry.plotError.isNotEmpty())
            std::cerr << "tamsel-render: " << entry.name << ": " << entry.plotError << std::endl;

        // A missing plot makes the result false although the file was rendered; a warning does
        // not.
        allRendered = allRendered && entry.error.isEmpty() && entry.plotError.isEmpty();
    }

    printTable ((juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0, numWorkers);
    return allRendered;
}

void BatchRender::renderAll (int numWorkers)
{
    const auto numEntries = entries.size();
    // Atomics can be neither copied nor moved, which rules out a growing vector, so a plain array
    // of fixed size holds them. Each is written by the worker that has the file and read by the
    // progress loop.
    const auto fractions = std::make_unique<std::atomic<double>[]> (numEntries);
    std::atomic<size_t> nextEntry { 0 };
    std::mutex finishedLock;
    std::condition_variable fileFinished;
    size_t numFinished = 0;

    // Entries refused beforehand have no work left and count as complete in the bar from the
    // start.
    for (size_t i = 0; i < numEntries; ++i)
        fractions[i] = entries[i].error.isEmpty() ? 0.0 : 1.0;

    // Workers take the next file as they become free; each writes only its own entry.
    const auto work = [&]
    {
        // The atomic increment gives each index to exactly one worker. A worker stops when it
        // draws an index past the end.
        for (auto i = nextEntry++; i < numEntries; i = nextEntry++)
        {
            if (entries[i].error.isEmpty())
                renderEntry (entries[i], fractions[i]);

            // Set for failed files as well, whose own progress may have stopped anywhere, so the
            // bar still reaches its end.
            fractions[i] = 1.0;

            {
                // Refused entries are counted too; otherwise the loop that waits for numFinished
                // to reach numEntries would not end. The lock keeps the change from slipping in
                // between the waiting thread's test and its sleep.
                const std::scoped_lock lock (finishedLock);
                ++numFinished;
            }

            fileFinished.notify_one();
        }
    };

    std::vector<std::thread> workers;

    for (int i = 0; i < numWorkers; ++i)
        workers.emplace_back (work);

    {
        ProgressBar progressBar;
        std::unique_lock lock (finishedLock);

        // With no entries the body is skipped, which also avoids the division by numEntries.
        while (numFinished < numEntries)
        {
            const auto finished = numFinished;
            // Released while the bar is drawn so that finishing workers need not wait for the
            // terminal.
            lock.unlock();

            auto sum = 0.0;

            for (size_t i = 0; i < numEntries; ++i)
                sum += fractions[i].load (std::memory_order_relaxed);

            // With 4 files, two of them done, one halfway and one not begun, this is 2.5 / 4 =
            // 0.625.
            progressBar.update (sum / (double) numEntries, juce::String ((int) finished) + " of " + juce::String ((int) numEntries) + " files");

            lock.lock();
            // Wakes after 100 ms to show progress within files, or sooner when one finishes. A
            // file that finished while the lock was released makes the condition true at once, so
            // its notification is not missed.
            fileFinished.wait_for (lock, std::chrono::milliseconds (100), [&] { return numFinished != finished; });
        }
    }

    // The workers use this function's locals by reference and must have ended before it returns.
    for (auto& worker : workers)
        worker.join();
}

void BatchRender::renderEntry (Entry& entry, std::atomic<double>& fraction) const
{
    // An exception that left a thread's function would end the whole program. Caught here, it
    // costs only this file, and that includes one thrown while the job is constructed.
    try
    {
        RenderJob job (options, entry.input, entry.output, entry.plot);
        entry.result = job.run ([&fraction] (double f) { fraction.store (f, std::memory_order_relaxed); });
        entry.warnings = entry.result->warnings;

        // Copied only when there is one, so that a plot error set by refuseCollisions is not wiped
        // by a render that was run without a plot.
        if (entry.result->plotError.isNotEmpty())
            entry.plotError = entry.result->plotError;
    }
    catch (const std::exception& error)
    {
        entry.error = error.what();
    }
}

void BatchRender::printTable (double elapsedSeconds, int numWorkers) const
{
    // The width of the heading "File", which is the minimum for the column.
    auto nameWidth = 4;

    for (const auto& entry : entries)
        nameWidth = std::max (nameWidth, entry.name.length());

    const auto column = [] (const juce::String& text, int width) { return text.paddedLeft (' ', width); };

    std::cout << juce::String ("File").paddedRight (' ', nameWidth) << column ("Duration", 11) << column ("Peak reduction", 16)
              << column ("Reducing", 10) << "\n";

    auto numFailed = 0;

    for (const auto& entry : entries)
    {
        std::cout << entry.name.paddedRight (' ', nameWidth);

        // No result means the file failed, whether it was refused before rendering or threw during
        // it.
        if (entry.result)
            std::cout << column (juce::String (entry.result->durationSeconds, 2) + " s", 11)
                      << column (juce::String (entry.result->activity.peakReductionDb, 1) + " dB", 16)
                      << column (juce::String (entry.result->activity.reducingShare * 100.0, 1) + "%", 10);
        else
            std::cout << column ("failed", 11);

        std::cout << "\n";
        numFailed += entry.result ? 0 : 1;
    }

    // Counts entries, so with 5 of which 2 failed it reads "3 of 5 files rendered". A file that
    // lost only its plot counts as rendered.
    std::cout << (int) entries.size() - numFailed << " of " << (int) entries.size() << " files rendered into "
              << options.destination.getFullPathName() << " in " << juce::String (elapsedSeconds, 2) << " s with "
              << numWorkers << (numWorkers == 1 ? " job" : " jobs");

    if (numFailed > 0)
        std::cout << "; " << numFailed << " failed";

    std::cout << std::endl;
}
