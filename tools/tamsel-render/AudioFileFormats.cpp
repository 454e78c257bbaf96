/*
 * Opens audio files for reading and settles how an output file is encoded and written. openReader
 * turns a path into a reader and hands it to checkLength, which compares the header's promised
 * length with what framesPresent measures and with the bytes AudioChunkLayout finds unclaimed; a
 * mismatch throws, so no reader comes back. For output, formatFor picks the format by extension,
 * and chooseEncoding, metadataFor and createWriter take that format as an argument. The formats
 * belong to the manager member, and those last three functions are static and keep no state.
 */
#include "AudioFileFormats.h"

#include "AudioChunkLayout.h"
#include "RenderError.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>

#include <iomanip>
#include <sstream>

namespace
{
    std::string quoted (const juce::File& file)
    {
        return "'" + file.getFullPathName().toStdString() + "'";
    }

    // Two decimals, so 66150 frames at 44100 Hz read "1.50 s".
    std::string seconds (juce::int64 frames, double sampleRate)
    {
        std::ostringstream text;
        text << std::fixed << std::setprecision (2) << (double) frames / sampleRate << " s";
        return text.str();
    }

    // In samples where hundredths of a second would round to nothing.
    std::string missingLength (juce::int64 frames, double sampleRate)
    {
        // From 0.005 s on, two decimals round up to at least 0.01. At 44100 Hz, 221 missing frames
        // (0.00501 s) read "0.01 s", while 220 (0.00499 s) would read "0.00 s" and are given as
        // "220 samples" instead.
        if ((double) frames / sampleRate >= 0.005)
            return seconds (frames, sampleRate);

        return std::to_string (frames) + (frames == 1 ? " sample" : " samples");
    }

    // Decodes a FLAC file through libFLAC, which, unlike JUCE's reader, tells
    // how many samples the stream really yields.
    class FlacFrameCounter
    {
    public:
        explicit FlacFrameCounter (const juce::File& file) : stream (file) {}

        ~FlacFrameCounter()
        {
            // framesPresent can return before start has made a decoder, so there may be nothing to
            // delete.
            if (decoder != nullptr)
                FLAC__stream_decoder_delete (decoder);
        }

        // Seeking to the last sample is quick and fails only when it is
        // missing; only then is the whole stream decoded to count.
        juce::int64 framesPresent (juce::int64 promised)
        {
            // The guard keeps promised - 1 below from wrapping to a huge unsigned position when
            // the header promises nothing. Wherever the decoder cannot be started, promised is
            // handed back, so the caller sees no shortage rather than a false one.
            if (promised <= 0 || ! start())
                return promised;

            // Samples count from 0, so a stream of 1000 samples has its last one at 999.
            if (FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) promised - 1))
                return promised;

            // A failed seek leaves the decoder in an error state and the file position somewhere
            // in the stream, so counting needs a new decoder and a rewound file.
            if (! start())
                return promised;

            // The seek attempt may already have delivered blocks to write, which adds to the same
            // counter. Without this reset they would be counted twice.
            frames = 0;
            // The return value is not looked at: a stream that breaks off still leaves in frames
            // the number of samples decoded up to there, which is the answer wanted.
            FLAC__stream_decoder_process_until_end_of_stream (decoder);
            return frames;
        }

    private:
        // Can be called repeatedly: it drops the previous decoder, makes another and leaves it
        // just behind the metadata, ready to seek or decode audio. After a failure the decoder may
        // still exist, and the next start or the destructor deletes it.
        bool start()
        {
            if (decoder != nullptr)
                FLAC__stream_decoder_delete (decoder);

            decoder = FLAC__stream_decoder_new();

            // The order matters, since each test guards the next: the file has to be open and back
            // at its beginning before libFLAC starts reading through the callbacks. The nullptr
            // stands for the metadata callback, which is not needed here, and this comes back to
            // each callback as data.
            return decoder != nullptr && stream.openedOk() && stream.setPosition (0)
                && FLAC__stream_decoder_init_stream (decoder, read, seek, tell, length, endOfFile, write, nullptr, error, this)
                       == FLAC__STREAM_DECODER_INIT_STATUS_OK
                && FLAC__stream_decoder_process_until_end_of_metadata (decoder);
        }

        static FlacFrameCounter& self (void* data) { return *static_cast<FlacFrameCounter*> (data); }

        // On entry *bytes is the room in buffer, on return the number of bytes delivered. A
        // request is held to 1 << 20 bytes so that it fits the int that the stream's read takes;
        // libFLAC asks again if it needs more.
        static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
        {
            *bytes = (size_t) std::max (0, self (data).stream.read (buffer, (int) std::min<size_t> (*bytes, 1 << 20)));
            // A read error gives a negative count, which was raised to 0 above, so it ends the
            // stream just as the real end of the file does.
            return *bytes == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
        }

        static FLAC__StreamDecoderSeekStatus seek (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
        {
            return self (data).stream.setPosition ((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                         : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
        }

        static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
        {
            *offset = (FLAC__uint64) self (data).stream.getPosition();
            return FLAC__STREAM_DECODER_TELL_STATUS_OK;
        }

        static FLAC__StreamDecoderLengthStatus length (const FLAC__StreamDecoder*, FLAC__uint64* size, void* data)
        {
            *size = (FLAC__uint64) self (data).stream.getTotalLength();
            return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
        }

        static FLAC__bool endOfFile (const FLAC__StreamDecoder*, void* data)
        {
            return self (data).stream.isExhausted();
        }

        static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                     const FLAC__int32* const*, void* data)
        {
            // The blocksize is the number of samples per channel in this block, which matches how
            // lengthInSamples counts. The decoded samples themselves are ignored.
            self (data).frames += frame->header.blocksize;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }

        // A damaged last frame is reported here and then left out of the count.
        static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

        juce::FileInputStream stream;
        FLAC__StreamDecoder* decoder = nullptr;
        juce::int64 frames = 0;
    };

    // JUCE's readers trust the header's length and hand back silence for
    // whatever the file lacks, with no sign of it. WAV and AIFF store fixed
    // frames from a data offset on; reading frame 0 leaves the stream just
    // past it, which gives that offset, and the file's length gives the rest.
    juce::int64 framesPresent (const juce::File& file, juce::AudioFormatReader& reader)
    {
        const auto promised = reader.lengthInSamples;

        // FLAC blocks are compressed to varying sizes, so the file's length says nothing about the
        // sample count and the stream has to be decoded instead.
        if (reader.getFormatName().startsWith ("FLAC"))
            return FlacFrameCounter (file).framesPresent (promised);

        // For 24-bit stereo this is 2 * 24 / 8 = 6 bytes.
        const auto bytesPerFrame = (juce::int64) reader.numChannels * reader.bitsPerSample / 8;

        // Without a positive length, a whole frame size or a stream to ask, nothing can be
        // measured, and returning promised lets the file pass the shortage test.
        if (promised <= 0 || bytesPerFrame <= 0 || reader.input == nullptr)
            return promised;

        int sample[2] {};
        int* channels[] { sample, sample + 1 };
        reader.read (channels, 2, 0, 1, false);

        // With 16-bit stereo and data starting at byte 44, the read ends at 48, and 48 - 4 gives
        // 44 again. A file of 40044 bytes then has room for (40044 - 44) / 4 = 10000 frames.
        const auto dataStart = reader.input->getPosition() - bytesPerFrame;
        // Chunks that follow the audio also count towards the file's length and can push the
        // quotient above promised, so the result is held to that. Part of a frame at the end is
        // dropped by the integer division.
        return juce::jlimit ((juce::int64) 0, promised, (reader.input->getTotalLength() - dataStart) / bytesPerFrame);
    }
}

AudioFileFormats::AudioFileFormats()
{
    // The manager takes ownership of the format objects. The flag marks WAV as its default format.
    manager.registerFormat (new juce::WavAudioFormat(), true);
    manager.registerFormat (new juce::AiffAudioFormat(), false);
    manager.registerFormat (new juce::FlacAudioFormat(), false);
}

std::unique_ptr<juce::AudioFormatReader> AudioFileFormats::openReader (const juce::File& file)
{
    // Asked first because existsAsFile is false for a folder, which would then be reported as a
    // file that cannot be found.
    if (file.isDirectory())
        throw RenderError (quoted (file) + " is a folder, not an audio file");

    if (! file.existsAsFile())
        throw RenderError ("cannot find " + quoted (file));

    if (! file.hasReadAccess())
        throw RenderError ("cannot read " + quoted (file) + ": permission denied");

    std::unique_ptr<juce::AudioFormatReader> reader (manager.createReaderFor (file));

    if (reader == nullptr)
        throw RenderError (quoted (file) + " is not a readable WAV, AIFF or FLAC file");

    // Throws if the lengths disagree, in which case the unique_ptr frees the reader on the way
    // out.
    checkLength (file, *reader);
    return reader;
}

void AudioFileFormats::checkLength (const juce::File& file, juce::AudioFormatReader& reader)
{
    const auto promised = reader.lengthInSamples;
    const auto rate = reader.sampleRate;
    const auto present = framesPresent (file, reader);

    if (present < promised)
        throw RenderError (quoted (file) + " is cut short: its header promises " + seconds (promised, rate)
                           + " but it holds " + seconds (present, rate) + " (" + missingLength (promised - present, rate) + " missing)");

    const auto bytesPerFrame = (juce::int64) reader.numChannels * reader.bitsPerSample / 8;

    // Less than one whole frame is let through: with 4-byte frames, 3 stray bytes pass, while
    // 176400 bytes are 44100 frames and at 44100 Hz are reported as "1.00 s".
    if (const auto layout = AudioChunkLayout::read (file); layout && bytesPerFrame > 0 && layout->unclaimedBytes >= bytesPerFrame)
        throw RenderError (quoted (file) + " disagrees with its header: the header promises " + seconds (promised, rate)
                           + " but " + seconds (layout->unclaimedBytes / bytesPerFrame, rate)
                           + " more of audio follow; a recorder that stopped early leaves such a file");

    // Comes last so that a header promising no samples but followed by audio gets the message
    // above, which tells more about what happened.
    if (promised == 0)
        throw RenderError (quoted (file) + " holds no audio: its header promises no samples");
}

// The reference points into manager, so it is valid only as long as this AudioFileFormats exists.
juce::AudioFormat& AudioFileFormats::formatFor (const juce::File& output)
{
    auto* format = manager.findFormatForFileExtension (output.getFileExtension());

    if (format == nullptr || output.getFileExtension().isEmpty())
        throw RenderError ("cannot write " + quoted (output)
                           + ": the extension must be .wav, .aif, .aiff or .flac");

    return *format;
}

// Goes through the depths in ascending order and stops at the first that holds the input's. An
// 8-bit input into FLAC (16, 24) gets 16, a 24-bit one into AIFF (8, 16, 24) gets 24, and a 32-bit
// one into FLAC finds none and keeps the largest, 24.
AudioFileFormats::Encoding AudioFileFormats::chooseEncoding (juce::AudioFormat& format, const juce::AudioFormatReader& input)
{
    auto depths = format.getPossibleBitDepths();
    // The loop below relies on ascending order, and so does getLast, which must be the largest
    // depth.
    depths.sort();

    Encoding encoding;
    encoding.bits = depths.getLast();

    for (auto depth : depths)
    {
        if (depth >= (int) input.bitsPerSample)
        {
            encoding.bits = depth;
            break;
        }
    }

    // Of the three formats' writers only WAV's has float, at 32 bits.
    encoding.floatingPoint = encoding.bits == 32 && input.usesFloatingPointData;
    return encoding;
}

juce::StringPairArray AudioFileFormats::metadataFor (const juce::File& inputFile, const juce::AudioFormatReader& input,
                                                     juce::AudioFormat& format, juce::String& lost)
{
    lost = {};
    // JUCE's names read like "WAV file"; the first word is enough to compare and reads better in
    // the messages.
    const auto inputFormat = input.getFormatName().upToFirstOccurrenceOf (" ", false, false);
    const auto outputFormat = format.getFormatName().upToFirstOccurrenceOf (" ", false, false);

    if (inputFormat == "FLAC")
    {
        // JUCE's FLAC reader and writer carry no tags; libFLAC tells whether there were any.
        FLAC__StreamMetadata* tags = nullptr;

        // libFLAC opens the file by its path, independently of the reader, and on success
        // allocates a block that has to be deleted here. The count is therefore copied out before
        // the delete.
        if (FLAC__metadata_get_tags (inputFile.getFullPathName().toRawUTF8(), &tags))
        {
            const auto numTags = tags->data.vorbis_comment.num_comments;
            FLAC__metadata_object_delete (tags);

            if (numTags > 0)
                lost << "its " << (int) numTags << (numTags == 1 ? " FLAC tag is" : " FLAC tags are") << " not kept: JUCE's FLAC writer carries none";
        }

        // Applies to FLAC into FLAC too, so the test for equal formats further down is not reached
        // for a FLAC input.
        return {};
    }

    // With no metadata there is nothing to lose, so lost stays empty even when the formats differ.
    if (input.metadataValues.size() == 0)
        return {};

    if (inputFormat == outputFormat)
        return input.metadataValues;

    lost << "its " << inputFormat << " metadata is not kept in the " << outputFormat << " output";
    return {};
}

std::unique_ptr<juce::AudioFormatWriter> AudioFileFormats::createWriter (juce::AudioFormat& format,
                                                                         std::unique_ptr<juce::OutputStream> stream,
                                                                         double sampleRate, int numChannels, int bitDepth,
                                                                         const juce::StringPairArray& metadata)
{
    // The writer gets the bare pointer while the unique_ptr still holds the stream. If no writer
    // comes back, the throw below destroys the stream along with the parameter; if one does,
    // release prevents a second delete.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels,
                                                                             bitDepth, metadata, 0));

    // On success the writer owns the stream.
    if (writer != nullptr)
        stream.release();
    else
        throw RenderError ("cannot write " + std::to_string (bitDepth) + "-bit " + std::to_string ((int) sampleRate)
                           + " Hz audio as " + format.getFormatName().toStdString());

    return writer;
}
