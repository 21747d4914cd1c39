/*
 * Opens a sample file, has it read into a source, and turns the result into an outcome and the
 * status text for the given host.
 */
#include "audiofile/sample_loader.h"

#include "audiofile/byte_stream.h"
#include "audiofile/sample_file_name.h"
#include "audiofile/sample_reader.h"

namespace tl {

// Reached with any outcome, including one that never got a source; the return after the switch
// covers a value outside the enumerators.
std::string sampleLoadStatus(SampleLoadOutcome outcome, SampleLoadHost host) {
    const bool plugin = host == SampleLoadHost::Plugin;
    switch (outcome) {
        case SampleLoadOutcome::Unreadable:
            return plugin ? "Cannot read the sample. Try a downloaded file on this PC."
                          : "Choose a readable mono or stereo PCM WAV or AIFF.";
        case SampleLoadOutcome::Rejected:
            return plugin ? "Use a non-silent mono or stereo PCM WAV or AIFF."
                          : "Choose a readable mono or stereo PCM WAV or AIFF.";
        case SampleLoadOutcome::Truncated:
            return "Loaded the first 30 seconds.";
        case SampleLoadOutcome::Loaded:
            return plugin ? "Sample loaded. Click Preview to listen." : "";
    }
    return "";
}

SampleLoad loadSampleFile(const std::filesystem::path& path, SampleLoadHost host) {
    SampleLoad load;
    // When the open yields null, the outcome keeps its initial value, Unreadable.
    if (std::unique_ptr<FileByteStream> file = FileByteStream::open(path)) {
        load.source = readSampleFile(*file, sampleNameFromPath(path));
        if (!load.source)
            load.outcome = SampleLoadOutcome::Rejected;
        else
            load.outcome = load.source->truncated ? SampleLoadOutcome::Truncated : SampleLoadOutcome::Loaded;
    }
    // Comes last because the text depends on the final outcome, whichever branch set it.
    load.status = sampleLoadStatus(load.outcome, host);
    return load;
}

}  // namespace tl
