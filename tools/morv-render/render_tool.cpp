#include "tools/morv-render/render_tool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audiofile/atomic_file.h"
#include "audiofile/export_name.h"
#include "audiofile/export_wav.h"
#include "audiofile/sample_loader.h"
#include "engine/patterns.h"
#include "engine/renderer.h"
#include "tools/morv-render/render_options.h"

namespace cli {
namespace {

struct Texture {
    tl::Settings settings;
    tl::SourceRef source;
};

// The style buttons: the style and its dial defaults, except for locked dials.
void loadStyle(tl::Settings& settings, int style) {
    settings.style = style;
    const tl::DialValues& defaults = tl::styleDefaults[static_cast<std::size_t>(style)];
    for (int d = 0; d < tl::dialCount; ++d)
        if (!((settings.dialLocks >> d) & 1u))
            settings.dials[static_cast<std::size_t>(d)] = defaults[static_cast<std::size_t>(d)];
}

// A new length splits the source again: no stored order, no bar locks or variations.
void setBars(tl::Settings& settings, int bars) {
    if (bars == settings.barCount) return;
    settings.barCount = bars;
    settings.orderCount = 0;
    settings.mapped = 1;
    settings.barLocks = 0;
    settings.barSeeds.fill(0);
}

std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The texture the options ask for, or an error line.
std::string buildTexture(const RenderOptions& options, Texture& texture, std::ostream& out) {
    texture.source = tl::builtInSource();
    if (options.sample) {
        const tl::SampleLoad load = tl::loadSampleFile(*options.sample, tl::SampleLoadHost::Plugin);
        switch (load.outcome) {
            case tl::SampleLoadOutcome::Unreadable:
                return "cannot open the sample \"" + utf8(*options.sample) + "\"";
            case tl::SampleLoadOutcome::Rejected:
                return "the sample \"" + utf8(*options.sample) +
                       "\" is not a non-silent mono or stereo PCM WAV or AIFF (1 000 to 384 000 Hz, at least "
                       "64 "
                       "frames)";
            case tl::SampleLoadOutcome::Truncated:
                out << "Sample: only its first 30 seconds are used\n";
                break;
            case tl::SampleLoadOutcome::Loaded:
                break;
        }
        texture.source = load.source;
    }
    tl::Settings& s = texture.settings;
    if (options.style) loadStyle(s, *options.style);
    if (options.bars) setBars(s, *options.bars);
    if (options.tempo) {
        s.tempo = std::round(*options.tempo * 100.0) * 0.01;
        s.syncToHost = 0;
    }
    if (options.seed) tl::setSeed(s, *options.seed);
    for (const auto& [dial, value] : options.dials) s.dials[static_cast<std::size_t>(dial)] = value;
    if (!tl::isValid(s)) return "the settings are not a valid texture";
    return "";
}

// The largest absolute sample of the encoded audio, as a fraction of full scale.
double encodedPeak(const std::vector<std::uint8_t>& wav) {
    std::int32_t peak = 0;
    for (std::size_t at = tl::exportHeaderBytes; at + 3 <= wav.size(); at += 3) {
        const auto v =
            static_cast<std::int32_t>((std::uint32_t{wav[at]} << 8) | (std::uint32_t{wav[at + 1]} << 16) |
                                      (std::uint32_t{wav[at + 2]} << 24)) >>
            8;
        peak = std::max(peak, v < 0 ? -v : v);
    }
    return peak / 8388607.0;
}

void report(std::ostream& out, const std::filesystem::path& written, const tl::Loop& loop,
            const RenderOptions& o, double peak) {
    const tl::Settings& s = loop.settings;
    const double frames = static_cast<double>(loop.frames.size());
    out << "Wrote " << utf8(written) << "\n";
    out << "Loop: " << s.barCount << " bars, " << format("%.3f", frames / tl::renderRate) << " s, "
        << loop.frames.size() << " frames at 48000 Hz\n";
    out << "Peak: " << (peak > 0.0 ? format("%.2f dBFS", 20.0 * std::log10(peak)) : std::string("silent"))
        << " (" << format("%.6f", peak) << ")\n";
    out << "Sample: " << loop.source->name << ", " << loop.source->frames.size() << " frames\n";
    out << "Style: " << tl::styleNames[static_cast<std::size_t>(s.style)] << ", tempo "
        << format("%.2f", s.tempo) << " BPM, seed " << s.seed << "\n";
    out << "Dials:";
    for (int d = 0; d < tl::dialCount; ++d) {
        const float v = s.dials[static_cast<std::size_t>(d)];
        out << (d ? ", " : " ") << tl::dialNames[static_cast<std::size_t>(d)] << " "
            << format("%.3f", static_cast<double>(v)) << " (" << tl::dialDisplayText(d, v) << ")";
    }
    out << "\n";
    out << "Dry/Wet " << format("%.3f", o.mix) << ", Output " << format("%.3f", o.output) << " ("
        << (o.output > 0.0 ? format("%.2f dB", 40.0 * std::log10(o.output)) : std::string("-inf dB"))
        << ")\n";
}

}  // namespace

int runRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ParseResult parsed = parseRenderOptions(args);
    if (!parsed.error.empty()) {
        err << "morv-render: " << parsed.error << "\n";
        return exitBadInput;
    }
    const RenderOptions& options = parsed.options;
    if (options.help) {
        out << renderUsage;
        return exitOk;
    }
    if (options.statePath || options.saveStatePath) {
        err << "morv-render: --state and --save-state are not available in this build\n";
        return exitBadInput;
    }
    Texture texture;
    if (const std::string error = buildTexture(options, texture, out); !error.empty()) {
        err << "morv-render: " << error << "\n";
        return exitBadInput;
    }
    const tl::LoopRef loop = tl::renderTexture(texture.settings, texture.source, 1);
    if (!loop) {
        err << "morv-render: the texture could not be rendered\n";
        return exitFailed;
    }
    const std::vector<std::uint8_t> wav = tl::encodeExportWav(*loop, options.mix, options.output);
    const std::string base = tl::exportFileName(loop->settings) + ".wav";
    const std::filesystem::path target =
        options.outputPath.value_or(std::filesystem::path(std::u8string(base.begin(), base.end())));
    if (!tl::writeFileAtomically(target, wav, true)) {
        err << "morv-render: cannot write \"" << utf8(target) << "\"\n";
        return exitFailed;
    }
    report(out, target, *loop, options, encodedPeak(wav));
    return exitOk;
}

}  // namespace cli
