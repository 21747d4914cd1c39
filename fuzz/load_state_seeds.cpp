// Writes a few valid state streams as the seed corpus of the load_state fuzz target:
// seeds_load_state CORPUS_DIR
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "fuzz/seed_files.h"

namespace {

// Builds three small engines, saves the state of each into memory and hands the bytes to
// writeSeedFiles. One Bytes object takes what saveState writes and then feeds loadState from the
// start, because writing appends to data while reading moves only readAt. A stream is kept only
// after a second, fresh engine has loaded it, and main writes no file unless all three pass.
class Bytes : public tl::OutputStream, public tl::InputStream {
  public:
    std::vector<char> data;
    std::size_t readAt = 0;

    bool write(const void* bytes, std::int32_t size, std::int32_t& accepted) override {
        const char* p = static_cast<const char*>(bytes);
        data.insert(data.end(), p, p + size);
        accepted = size;
        return true;
    }
    bool read(void* bytes, std::int32_t size, std::int32_t& delivered) override {
        // readAt never passes data.size(), so the unsigned subtraction cannot wrap. With 10 bytes
        // held and 8 read, a request for 4 delivers 2, and the next delivers 0, still returning
        // true.
        const std::size_t n = std::min(data.size() - readAt, static_cast<std::size_t>(size));
        std::copy_n(data.data() + readAt, n, static_cast<char*>(bytes));
        readAt += n;
        delivered = static_cast<std::int32_t>(n);
        return true;
    }
};

tl::SourceRef shortSource(std::size_t frames, const char* name, bool truncated) {
    auto source = std::make_shared<tl::Source>();
    source->name = name;
    source->truncated = truncated;
    source->frames.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // The left channel is a ramp from -0.5 to 0.48 that repeats every 50 frames, mirrored on
        // the right. Frames 7, 307, 607 and so on jump to 0.9 on the right, so even the 64-frame
        // source has one peak.
        const float v = static_cast<float>(i % 50) / 50.0f - 0.5f;
        source->frames[i] = {v, i % 300 == 7 ? 0.9f : -v};
    }
    return tl::analyseSource(*source) ? source : nullptr;
}

// The saved state of a quick texture: a short sample, few bars, a fast tempo and every dial at
// zero (few grains), as the fuzz target renders each stream it loads.
std::optional<std::string> seedStream(std::size_t frames, const char* name, bool truncated, int lengthId,
                                      double tempo, bool legacy) {
    tl::Engine engine;
    tl::replaceSource(engine, shortSource(frames, name, truncated));
    std::uint32_t randomState = static_cast<std::uint32_t>(frames);
    tl::runCommand(engine, lengthId, randomState, tl::viewSnapshot(engine).settings);
    tl::runCommand(engine, tl::command::vortel, randomState, tl::viewSnapshot(engine).settings);
    tl::setTextValue(engine, tl::TextField::tempo, tempo);
    engine.mix.store(0.7);
    {
        const std::lock_guard guard(engine.lock);
        // The edit starts from a copy of the current settings, so the choices made by the calls
        // above survive and only the fields changed below differ.
        tl::Settings s = engine.settings;
        s.dials.fill(0.0f);
        if (legacy) {
            s.mapped = 0;
            s.orderCount = 0;
            s.order.fill(0);
        }
        tl::commitEdit(engine, {s, engine.source}, false);
    }
    Bytes stream;
    if (!tl::saveState(engine, stream)) return std::nullopt;
    tl::Engine check;
    if (!tl::loadState(check, stream)) return std::nullopt;  // a seed must be a stream that loads
    return std::string(stream.data.begin(), stream.data.end());
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<std::string> oneBar =
        seedStream(64, "a", false, tl::command::firstLength, 300.0, false);
    const std::optional<std::string> fourBars =
        seedStream(900, "four.wav", true, tl::command::firstLength + 2, 290.0, false);
    const std::optional<std::string> legacy =
        seedStream(200, "old take.aif", false, tl::command::firstLength + 1, 280.0, true);
    if (!oneBar || !fourBars || !legacy) return 1;
    return fuzz_seeds::writeSeedFiles(
        argc, argv, {{"seed-one-bar", *oneBar}, {"seed-four-bars", *fourBars}, {"seed-legacy", *legacy}});
}
