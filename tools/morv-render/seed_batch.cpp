/*
 * Plans every output name and its settings first, refuses the whole batch if one of those names or
 * index.csv is already on disk, then renders and writes the textures as parallel pieces. The
 * planned list is shared state: each piece fills in the peak and written flag of its own entry,
 * and the calling thread reads them once runInParallel has returned. The first failure or an
 * interruption makes the remaining pieces return early, and the error line then lists what did
 * reach the disk. The index is written last, and only if no piece failed and no interruption was
 * seen.
 */
#include "tools/morv-render/seed_batch.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "audiofile/atomic_file.h"
#include "audiofile/export_name.h"
#include "audiofile/export_wav.h"
#include "engine/edits.h"
#include "engine/number_text.h"
#include "engine/patterns.h"
#include "engine/renderer.h"
#include "engine/worker_pool.h"
#include "tools/morv-render/render_tool.h"
#include "tools/morv-render/seams.h"
#include "tools/morv-render/tool_text.h"

namespace render {

// Both the audio files and index.csv go through this variable, so replacing it redirects both.
// Pool threads read it without a lock, so it must not change while a batch runs.
BatchWrite batchFileWrite = tl::writeFileAtomically;

namespace {

using Clock = std::chrono::steady_clock;

// Quotes a field only if it holds a comma, a quote or a line break, and doubles inner quotes:
// a"b,c becomes "a""b,c", while plain text passes unchanged.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

struct PlannedFile {
    tl::Settings settings;
    std::string name;  // UTF-8, with ".wav"
    // Turns true only after the write succeeded. The peak is set before that, so a nonzero peak
    // does not mean that the file exists.
    bool written = false;
    double peak = 0.0;
};

std::vector<PlannedFile> planFiles(const SeedBatch& batch) {
    std::vector<PlannedFile> files;
    for (const std::uint32_t seed : batch.seeds) {
        PlannedFile file;
        file.settings = batch.texture;
        // The seed must be set before the name is made, because the name is derived from the
        // settings.
        tl::setSeed(file.settings, seed);
        file.name = tl::exportFileName(file.settings) + ".wav";
        files.push_back(std::move(file));
    }
    return files;
}

// One CSV row: the fields joined by commas.
void appendRow(std::string& text, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text += ',';
        text += csvField(fields[i]);
    }
    text += "\r\n";
}

// Header and rows are built separately and must keep the same column order: five fixed columns,
// the dials, then three more. The header takes its dial columns from tl::dialNames and a row takes
// them from s.dials, so both need the same length.
std::vector<std::uint8_t> indexFile(const std::vector<PlannedFile>& files, const SeedBatch& batch) {
    std::vector<std::string> header = {"file", "style", "bars", "tempo", "seed"};
    header.insert(header.end(), std::begin(tl::dialNames), std::end(tl::dialNames));
    header.insert(header.end(), {"Dry/Wet", "Output", "peak dBFS"});
    std::string text;
    appendRow(text, header);
    for (const PlannedFile& f : files) {
        const tl::Settings& s = f.settings;
        std::vector<std::string> row = {f.name, tl::styleNames[static_cast<std::size_t>(s.style)],
                                        std::to_string(s.barCount), tl::fixedText(s.tempo, 2),
                                        std::to_string(s.seed)};
        for (const float v : s.dials) row.push_back(tl::fixedText(static_cast<double>(v), 3));
        row.insert(row.end(),
                   {tl::fixedText(batch.mix, 3), tl::fixedText(batch.output, 3), peakText(f.peak)});
        appendRow(text, row);
    }
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Done/total with the time so far and an estimate of the rest, or a line per file.
class BatchProgress {
  public:
    BatchProgress(std::size_t total, const ToolConsole& console, std::ostream& out, std::ostream& err)
        : total_(total), console_(console), out_(out), err_(err), start_(Clock::now()) {
        if (console_.progressLine) show();
    }

    void fileWritten(const PlannedFile& file) {
        // Pieces call this from several threads; the lock covers the counter and the stream
        // together, so lines do not mix. Files are reported in the order they finish, not in seed
        // order.
        const std::lock_guard guard(lock_);
        ++done_;
        if (console_.progressLine)
            show();
        else
            out_ << "Wrote " << file.name << " (peak " << peakText(file.peak)
                 << (file.peak > 0.0 ? " dBFS)" : ")") << std::endl;
    }

    void end() {
        // The progress line is rewritten in place with "\r" and has no line end of its own;
        // without this one the next message would continue on it.
        if (console_.progressLine) err_ << "\n";
    }

  private:
    // Runs with lock_ held, except from the constructor, when no piece exists yet.
    void show() {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
        // Assumes the remaining files take as long on average as the finished ones: 4 of 10 done
        // after 8 s gives 8 * 6 / 4 = 12 s left. With none done there is nothing to divide by, and
        // "?" is shown.
        const double left =
            done_ == 0 ? 0.0 : elapsed * static_cast<double>(total_ - done_) / static_cast<double>(done_);
        // The spaces at the end cover characters left over from a longer previous line.
        err_ << "\r" << done_ << "/" << total_ << " files, " << tl::fixedText(elapsed, 1) << " s elapsed, "
             << (done_ == 0 ? std::string("?") : tl::fixedText(left, 1)) << " s left   " << std::flush;
    }

    std::mutex lock_;
    std::size_t total_;
    std::size_t done_ = 0;
    const ToolConsole& console_;
    std::ostream& out_;
    std::ostream& err_;
    Clock::time_point start_;
};

// One file per piece: each texture renders on the thread that took it, so that as many textures
// render at once as the pool has threads. A failure or an interruption stops the files not begun.
struct BatchPieces {
    const SeedBatch& batch;
    std::vector<PlannedFile>& files;
    const ToolConsole& console;
    BatchProgress& progress;
    std::atomic<bool> stopped{false};
    std::mutex failureLock;
    std::string failure;  // guarded by failureLock

    // True after a failure in this batch or once the outside flag is set; the outside flag is
    // optional and may be null.
    bool stopping() const {
        return stopped.load() || (console.interrupted != nullptr && console.interrupted->load());
    }

    void fail(const std::string& line) {
        const std::lock_guard guard(failureLock);
        // Several pieces can fail at about the same time; the first line is kept and later ones
        // are dropped.
        if (failure.empty()) failure = line;
        stopped.store(true);
    }

    // A pool piece must not throw: running out of memory fails the batch like a refused file.
    void operator()(int index) {
        try {
            writeFile(files[static_cast<std::size_t>(index)]);
        } catch (const std::bad_alloc&) {
            fail("out of memory");
        }
    }

    void writeFile(PlannedFile& file) {
        if (stopping()) return;
        const tl::LoopRef loop = tl::renderTextureOnThisThread(file.settings, batch.source, 1);
        if (!loop)
            return fail("the texture of seed " + std::to_string(file.settings.seed) +
                        " could not be rendered");
        const std::size_t size = tl::exportWavBytes(*loop);
        // A plain new leaves the bytes uninitialised, where a vector would first clear a buffer
        // that the encoder fills anyway.
        const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);  // every byte is written
        const std::span<std::uint8_t> wav(bytes.get(), size);
        file.peak = tl::encodeExportWavInto(*loop, batch.mix, batch.output, wav);
        // Rendering and encoding take time, so the flag is read again here: a piece that finishes
        // after a stop drops its result instead of adding another file.
        if (stopping()) return;
        if (!batchFileWrite(batch.folder / pathOf(file.name), wav, false))
            return fail("cannot write " + quoted(batch.folder / pathOf(file.name)));
        file.written = true;
        progress.fileWritten(file);
    }
};

std::string writtenList(const std::vector<PlannedFile>& files) {
    std::string names;
    std::size_t count = 0;
    // The counter is tested before it goes up, so the first name gets no comma: two files give
    // "wrote 2 files: a.wav, b.wav".
    for (const PlannedFile& f : files)
        if (f.written) names += (count++ ? ", " : "") + f.name;
    if (count == 0) return "no file was written";
    return "wrote " + std::to_string(count) + (count == 1 ? " file: " : " files: ") + names;
}

// Answers the error line when a file of the batch, or its index, exists already.
std::string clash(const std::vector<PlannedFile>& files, const std::filesystem::path& folder) {
    // The error_code overloads do not throw, and a lookup that fails counts as "does not exist". A
    // folder that is missing therefore passes here and is created later.
    std::error_code ec;
    if (std::filesystem::exists(folder, ec) && !std::filesystem::is_directory(folder, ec))
        return quoted(folder) + " is not a folder";
    for (const PlannedFile& f : files)
        if (std::filesystem::exists(folder / pathOf(f.name), ec))
            return quoted(folder / pathOf(f.name)) + " exists already; nothing was written";
    if (std::filesystem::exists(folder / "index.csv", ec))
        return quoted(folder / "index.csv") + " exists already; nothing was written";
    return "";
}

}  // namespace

int runSeedBatch(const SeedBatch& batch, const ToolConsole& console, std::ostream& out, std::ostream& err) {
    const auto fail = [&](const std::string& line) {
        err << "morv-render: " << line << "\n";
        return exitFailed;
    };
    std::vector<PlannedFile> files = planFiles(batch);
    // Checked before the folder is created, so a refused batch leaves nothing new on disk.
    if (const std::string line = clash(files, batch.folder); !line.empty()) return fail(line);
    std::error_code ec;
    std::filesystem::create_directories(batch.folder, ec);
    // create_directories also answers false when the folder already exists, so the error code and
    // a second look decide instead of its result.
    if (ec || !std::filesystem::is_directory(batch.folder, ec))
        return fail("cannot create the folder " + quoted(batch.folder) + "; nothing was written");

    BatchProgress progress(files.size(), console, out, err);
    // The three empty braces are stopped, failureLock and failure.
    BatchPieces pieces{batch, files, console, progress, {}, {}, {}};
    tl::runInParallel(static_cast<int>(files.size()), pieces);
    progress.end();
    // A failure also makes stopping() true, so it has to be tested first or it would be reported
    // as an interruption.
    if (!pieces.failure.empty()) return fail(pieces.failure + "; " + writtenList(files));
    // An interruption that arrives after the last file was written still ends here, without an
    // index.
    if (pieces.stopping()) return fail("interrupted; " + writtenList(files));
    if (!batchFileWrite(batch.folder / "index.csv", indexFile(files, batch), false))
        return fail("cannot write " + quoted(batch.folder / "index.csv") + "; " + writtenList(files));
    out << "Wrote " << files.size() << " files and index.csv to " << utf8(batch.folder) << "\n";
    return exitOk;
}

}  // namespace render
