/*
 * Carries out one run of the tool: the options become edits on an engine, or a saved state is
 * loaded into it, and the resulting settings and source are rendered by the calling thread. A
 * single texture is encoded, written and reported here, while a list of seeds is handed to
 * runSeedBatch with the same edited texture as its base. The helpers that can fail on input answer
 * an error line, empty on success, and runRender turns it into an exit code. The order matters:
 * levels given as options go in after the state is loaded, and a state to save is written before
 * the WAV.
 */
#include "tools/morv-render/render_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "audiofile/atomic_file.h"
#include "audiofile/byte_stream.h"
#include "audiofile/export_name.h"
#include "audiofile/export_wav.h"
#include "audiofile/sample_loader.h"
#include "engine/engine.h"
#include "engine/number_text.h"
#include "engine/renderer.h"
#include "engine/worker_pool.h"
#include "tools/morv-render/render_options.h"
#include "tools/morv-render/tool_text.h"

namespace render {
namespace {

// A saved state file as the engine's input stream.
class FileInput final : public tl::InputStream {
  public:
    // Borrows the stream, which has to outlive this object; loadStateFile keeps both as locals,
    // the stream declared first.
    explicit FileInput(tl::ByteStream& file) : file_(file) {}
    bool read(void* data, std::int32_t size, std::int32_t& delivered) override {
        if (size <= 0) return false;
        // A short read is passed on as it is, with the count in delivered. A count of zero answers
        // false, which ends the input.
        delivered = static_cast<std::int32_t>(file_.read(data, static_cast<std::size_t>(size)));
        return delivered > 0;
    }

  private:
    tl::ByteStream& file_;
};

// The state stream collected in memory, written to disk in one piece afterwards.
class MemoryOutput final : public tl::OutputStream {
  public:
    // Takes every block whole, so accepted equals size on success. runRender hands the gathered
    // bytes to the file writer only once tl::saveState has succeeded.
    bool write(const void* data, std::int32_t size, std::int32_t& accepted) override {
        if (size <= 0) return false;
        const auto* from = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), from, from + size);
        accepted = size;
        return true;
    }
    std::vector<std::uint8_t> bytes;
};

// An editor command (a style or a length button) applied with history, as a click does.
void runButton(tl::Engine& engine, std::int32_t id) {
    // Held from the copy to the commit, so that no other holder of the lock can change the
    // settings in between and have its change overwritten by the older copy.
    const std::lock_guard guard(engine.lock);
    tl::Texture copy{engine.settings, engine.source};
    tl::applyCommand(copy, id, 0);
    tl::commitEdit(engine, copy, true);
}

// Finds the exponent of a power of two: 1 bar gives 0, 8 bars give 3, 16 give 4. This relies on
// the length commands being numbered consecutively from firstLength, and on the parser refusing
// other lengths, since 5 would come out as 3.
int lengthButton(int bars) {
    int index = 0;
    while ((1 << index) < bars) ++index;
    return tl::command::firstLength + index;
}

// The editor's edits, in the order a user would make them: sample, style, length, tempo, seed,
// dials. Answers an error line.
std::string editTexture(tl::Engine& engine, const RenderOptions& options, std::ostream& out) {
    // The sample is loaded and judged before any edit, so a bad file is reported with the engine's
    // texture untouched.
    if (options.sample) {
        const tl::SampleLoad load = tl::loadSampleFile(*options.sample, tl::SampleLoadHost::Plugin);
        switch (load.outcome) {
            case tl::SampleLoadOutcome::Unreadable:
                return "cannot open the sample " + quoted(*options.sample);
            case tl::SampleLoadOutcome::Rejected:
                return "the sample " + quoted(*options.sample) +
                       " is not a non-silent mono or stereo PCM WAV or AIFF (1 000 to 384 000 Hz, at least "
                       "64 frames)";
            case tl::SampleLoadOutcome::Truncated:
                // A truncated sample is usable: this is a note on the normal output and the run
                // goes on.
                out << "Sample: only its first 30 seconds are used\n";
                break;
            case tl::SampleLoadOutcome::Loaded:
                break;
        }
        tl::replaceSource(engine, load.source);
    }
    // The style has to come before the dials, because it loads its own dial defaults and would
    // wipe out the values given with --dial.
    if (options.style) runButton(engine, tl::command::firstStyle + *options.style);
    if (options.bars) runButton(engine, lengthButton(*options.bars));
    if (options.tempo) tl::setTextValue(engine, tl::TextField::tempo, *options.tempo);
    if (options.seed) tl::setTextValue(engine, tl::TextField::seed, static_cast<double>(*options.seed));
    // Applied in command-line order, so the last value for a repeated dial is the one that stays.
    for (const auto& [dial, value] : options.dials) tl::setDialValue(engine, dial, value, true);
    return "";
}

// The file is closed again on return, when the unique_ptr goes; the engine reads through the
// adapter only during the call to loadState.
std::string loadStateFile(tl::Engine& engine, const std::filesystem::path& path) {
    const std::unique_ptr<tl::FileByteStream> file = tl::FileByteStream::open(path);
    if (!file) return "cannot open the state " + quoted(path);
    FileInput input(*file);
    if (!tl::loadState(engine, input)) return quoted(path) + " is not a usable instrument state";
    return "";
}

void report(std::ostream& out, const std::filesystem::path& written, const tl::Loop& loop, double mix,
            double output, double peak) {
    // The settings come from the loop and not from the engine, so the report describes what was
    // rendered.
    const tl::Settings& s = loop.settings;
    const double frames = static_cast<double>(loop.frames.size());
    out << "Wrote " << utf8(written) << "\n";
    out << "Loop: " << s.barCount << " bars, " << tl::fixedText(frames / tl::renderRate, 3) << " s, "
        << loop.frames.size() << " frames at 48000 Hz\n";
    // Silence has no level in decibels, so the unit is left off when the peak is 0; the linear
    // value follows in either case.
    out << "Peak: " << peakText(peak) << (peak > 0.0 ? " dBFS" : "") << " (" << tl::fixedText(peak, 6)
        << ")\n";
    out << "Sample: " << loop.source->name << ", " << loop.source->frames.size() << " frames\n";
    out << "Style: " << tl::styleNames[static_cast<std::size_t>(s.style)] << ", tempo "
        << tl::fixedText(s.tempo, 2) << " BPM, seed " << s.seed << "\n";
    out << "Dials:";
    for (int d = 0; d < tl::dialCount; ++d) {
        const float v = s.dials[static_cast<std::size_t>(d)];
        out << (d ? ", " : " ") << tl::dialNames[static_cast<std::size_t>(d)] << " "
            << tl::fixedText(static_cast<double>(v), 3) << " (" << tl::dialDisplayText(d, v) << ")";
    }
    out << "\n";
    // The factor is 40 and not 20, which is the level of a gain equal to the square of the
    // control: 0.5 reads -12.04 dB and 1 reads 0.00 dB. Zero is written out separately because its
    // logarithm is not finite.
    out << "Dry/Wet " << tl::fixedText(mix, 3) << ", Output " << tl::fixedText(output, 3) << " ("
        << (output > 0.0 ? tl::fixedText(40.0 * std::log10(output), 2) + " dB" : std::string("-inf dB"))
        << ")\n";
}

// Answers null when memory runs out, which runRender reports as a failed render; other exceptions
// pass through.
tl::LoopRef renderEdited(const tl::Engine& engine) {
    tl::Settings settings;
    tl::SourceRef source;
    {
        // The lock covers only the copies. The render works on them, so the engine is not locked
        // for as long as it takes.
        const std::lock_guard guard(engine.lock);
        settings = engine.settings;
        source = engine.source;
    }
    try {
        return tl::renderTexture(settings, source, 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The engine's edited settings are the base for the whole batch, with the seeds passed beside
// them. The levels are read outside the lock, each with its own load.
int renderSeeds(tl::Engine& engine, const RenderOptions& options, const ToolConsole& console,
                std::ostream& out, std::ostream& err) {
    SeedBatch batch;
    {
        const std::lock_guard guard(engine.lock);
        batch.texture = engine.settings;
        batch.source = engine.source;
    }
    batch.mix = engine.mix.load();
    batch.output = engine.output.load();
    batch.seeds = options.seeds;
    // With --seeds, -o names a folder, and without it the files go to the current one.
    batch.folder = options.outputPath.value_or(std::filesystem::path("."));
    return runSeedBatch(batch, console, out, err);
}

}  // namespace

int runRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              const ToolConsole& console) {
    const ParseResult parsed = parseRenderOptions(args);
    const auto fail = [&](int code, const std::string& line) {
        err << "morv-render: " << line << "\n";
        return code;
    };
    // Checked before --help, because a line can hold both a help request and a mistake.
    if (!parsed.error.empty()) return fail(exitBadInput, parsed.error);
    const RenderOptions& options = parsed.options;
    if (options.help) {
        out << renderUsage;
        return exitOk;
    }
    // Refused before an engine exists, as is the next clash, so nothing has been loaded or written
    // by then.
    if (!options.seeds.empty() && (options.seed || options.saveStatePath))
        return fail(exitBadInput, "--seeds writes one file per seed; drop --seed and --save-state");
    // --seeds counts as a texture option too, so a saved state cannot be combined with a batch.
    // --mix and --output are still accepted.
    if (options.statePath && hasTextureOptions(options))
        return fail(exitBadInput,
                    "--state renders the saved texture; drop --sample, --style, --bars, --tempo, "
                    "--seed, --seeds and --dial");

    // The engine only takes the edits; this thread renders the result with the helpers.
    tl::Engine engine(tl::Engine::Flavour::plugIn, tl::Engine::Rendering::byCaller);
    const std::string error =
        options.statePath ? loadStateFile(engine, *options.statePath) : editTexture(engine, options, out);
    if (!error.empty()) return fail(exitBadInput, error);
    // After the load, so that a level given on the command line wins over the one in the saved
    // state; without the option the engine's value stays.
    if (options.mix) engine.mix.store(*options.mix);
    if (options.output) engine.output.store(*options.output);

    // The callback may end the process, as endAtOnce in main.cpp does, so it may not return and
    // destructors may not run. Call this only when files and report are complete. The failures
    // below return through fail instead and unwind normally.
    const auto finish = [&](int code) {
        if (console.finished != nullptr) console.finished(code);
        return code;
    };
    if (!options.seeds.empty()) return finish(renderSeeds(engine, options, console, out, err));

    const tl::LoopRef loop = renderEdited(engine);
    if (!loop) return fail(exitFailed, "the texture could not be rendered");
    // Read once, so that the encoder and the report work with the same two numbers.
    const double mix = engine.mix.load(), output = engine.output.load();
    // Left uninitialised: the encoder writes every byte, in pieces on the helpers, while this thread
    // writes the file's beginning.
    const std::size_t size = tl::exportWavBytes(*loop);
    // A plain array new leaves the bytes unset, whereas std::make_unique would fill the whole
    // buffer with zeros first.
    const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
    tl::adviseLargePages(bytes.get(), size);
    const std::span<std::uint8_t> wav(bytes.get(), size);
    // Declared after the loop and the buffer it works on, so it is destroyed before them on every
    // way out of the function.
    tl::ExportWavEncoding encoding(*loop, mix, output, wav);
    const std::string base = tl::exportFileName(loop->settings) + ".wav";
    // Going through std::u8string makes the path read the name as UTF-8; a plain std::string would
    // be taken in the native narrow encoding, which on Windows is a code page.
    const std::filesystem::path target =
        options.outputPath.value_or(std::filesystem::path(std::u8string(base.begin(), base.end())));

    // Ctrl+C during the render: nothing is written.
    if (console.interrupted != nullptr && console.interrupted->load())
        return fail(exitFailed, "interrupted; nothing was written");
    // The state first: a failure then leaves no WAV behind.
    if (options.saveStatePath) {
        MemoryOutput state;
        if (!tl::saveState(engine, state) ||
            !tl::writeFileAtomically(*options.saveStatePath, state.bytes, true))
            return fail(exitFailed, "cannot write the state " + quoted(*options.saveStatePath));
    }
    // The encoding goes along with its callback because the buffer may still be filling when the
    // write begins. An existing file of this name is replaced, unlike in a seed batch.
    if (!tl::writeFileAtomically(target, wav, true, tl::ExportWavEncoding::needed, &encoding))
        return fail(exitFailed, "cannot write " + quoted(target));
    // The peak is asked for only after the write has succeeded, when the whole loop has been
    // encoded.
    report(out, target, *loop, mix, output, encoding.peak());
    if (options.saveStatePath) out << "Saved the state to " << utf8(*options.saveStatePath) << "\n";
    // Flushed before finish, since the callback may end the process and the stream passed in need
    // not be one that it flushes itself.
    out.flush();
    return finish(exitOk);
}

}  // namespace render
