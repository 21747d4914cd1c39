/*
 * Saves the engine's settings, controls and source sample to a byte stream and restores them.
 * Writer gathers the small fields in a fixed buffer and then sends the samples directly; Reader
 * takes the fields back in the same order, so both sides must change together. Loading checks the
 * stored fields, rebuilds the source's analysis and renders a loop before it changes the engine,
 * so a failed load leaves the engine as it was.
 */
#include "engine/state.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/engine.h"
#include "engine/patterns.h"
#include "engine/renderer.h"

namespace tl {
namespace {

static_assert(std::endian::native == std::endian::little, "the stream stores samples in native order");
// Frames are written and read as raw bytes, so the struct must be two floats without padding.
static_assert(sizeof(StereoFrame) == 8);

constexpr std::array<char, 4> magic = {'X', 'T', 'L', '1'};
constexpr std::uint32_t legacyVersion = 1;
constexpr std::uint32_t mappedVersion = 2;
// Also bounds the header buffer, so raising it raises the memory each Writer holds.
constexpr std::uint32_t maxNameBytes = 1024;
constexpr std::uint32_t maxBarSeed = 999999;

// The fixed fields before the name, at most 212 bytes, plus the name and the two fields after it.
constexpr std::size_t maxHeadBytes = 212 + maxNameBytes + 8;

// Fields collect in `head` until flushHead sends them. Nothing reaches the stream before that, so
// the flush must come before the samples are sent.
class Writer {
  public:
    explicit Writer(OutputStream& stream) : out(stream) {}

    template <typename T>
    void put(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        putBytes(&value, sizeof value);
    }
    void putBytes(const void* data, std::size_t size) {
        // There is no bounds check: the fields put between two flushes must fit in maxHeadBytes,
        // so a new field needs room there.
        std::memcpy(head.data() + used, data, size);
        used += size;
    }
    bool flushHead() {
        const bool ok = send(head.data(), used);
        used = 0;
        return ok;
    }
    // Every call must accept between 1 and the requested number of bytes.
    bool send(const void* data, std::size_t size) {
        auto* bytes = static_cast<const unsigned char*>(data);
        while (size > 0) {
            const auto piece = static_cast<std::int32_t>(std::min<std::size_t>(size, maxStreamPiece));
            std::int32_t accepted = 0;
            // A stream may take less than it was offered, and the loop then goes on with the rest.
            // Zero accepted bytes count as failure, since the loop would otherwise never end.
            if (!out.write(bytes, piece, accepted) || accepted < 1 || accepted > piece) return false;
            bytes += accepted;
            size -= static_cast<std::size_t>(accepted);
        }
        return true;
    }

  private:
    OutputStream& out;
    std::array<unsigned char, maxHeadBytes> head{};
    std::size_t used = 0;
};

class Reader {
  public:
    explicit Reader(InputStream& stream) : in(stream) {}

    template <typename T>
    bool get(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return receive(&value, sizeof value);
    }
    // Every call must deliver between 1 and the requested number of bytes.
    bool receive(void* data, std::size_t size) {
        // A size of zero succeeds without touching the stream, which is how an empty name is read.
        auto* bytes = static_cast<unsigned char*>(data);
        while (size > 0) {
            const auto piece = static_cast<std::int32_t>(std::min<std::size_t>(size, maxStreamPiece));
            std::int32_t delivered = 0;
            if (!in.read(bytes, piece, delivered) || delivered < 1 || delivered > piece) return false;
            bytes += delivered;
            size -= static_cast<std::size_t>(delivered);
        }
        return true;
    }

  private:
    InputStream& in;
};

// NaN fails both comparisons, so it is rejected too.
bool isUnit(double value) {
    return value >= 0.0 && value <= 1.0;
}

// Everything a stream holds, checked field by field before anything is installed.
struct StoredState {
    Settings settings;
    double mix = 1.0;
    double output = 0.78;
    double hostPlay = 0.0;
    double bypass = 0.0;
};

// Reads fields in the order saveState puts them. Only the sync flag and bar seeds are checked
// here; the rest waits for isValid in readStoredState.
bool readSettings(Reader& reader, std::uint32_t version, Settings& s) {
    std::uint32_t style, barCount, hostSync;
    if (!reader.get(style) || !reader.get(barCount) || !reader.get(s.tempo) || !reader.get(s.seed) ||
        !reader.get(s.dialLocks) || !reader.get(s.barLocks) || !reader.get(hostSync) ||
        !reader.get(s.dials) || !reader.get(s.barSeeds))
        return false;
    if (hostSync > 1) return false;
    for (std::uint32_t barSeed : s.barSeeds)
        if (barSeed > maxBarSeed) return false;
    s.style = static_cast<std::int32_t>(style);
    s.barCount = static_cast<std::int32_t>(barCount);
    // Narrowed only after the range check, since 256 would otherwise become 0 and pass.
    s.syncToHost = static_cast<std::uint8_t>(hostSync);
    if (version == mappedVersion) {
        s.mapped = 1;
        if (!reader.get(s.order)) return false;
        // The stream stores no separate count. A bar count out of range is caught by isValid
        // before the order is used.
        s.orderCount = s.barCount;
    } else {
        // Legacy streams have no order field, so the next bytes are already the controls. An order
        // count of zero makes isValid skip the permutation test.
        s.mapped = 0;
        s.order.fill(0);
        s.orderCount = 0;
    }
    return true;
}

bool readControls(Reader& reader, StoredState& state) {
    return reader.get(state.mix) && isUnit(state.mix) && reader.get(state.output) && isUnit(state.output) &&
           reader.get(state.hostPlay) && isUnit(state.hostPlay) && reader.get(state.bypass) &&
           isUnit(state.bypass);
}

// Tag and version come first, because the version decides whether an order follows. isValid runs
// last, when all settings are filled in.
bool readStoredState(Reader& reader, StoredState& state) {
    std::array<char, 4> tag;
    std::uint32_t version;
    if (!reader.get(tag) || tag != magic || !reader.get(version)) return false;
    if (version != legacyVersion && version != mappedVersion) return false;
    return readSettings(reader, version, state.settings) && readControls(reader, state) &&
           isValid(state.settings);
}

// Nothing unless the stream holds a sample that analyses as a usable source.
SourceRef readSource(Reader& reader) {
    std::uint32_t nameBytes, truncated, frameCount;
    // Each length is checked before it sizes a buffer, so a damaged stream cannot ask for a huge
    // allocation.
    if (!reader.get(nameBytes) || nameBytes > maxNameBytes) return nullptr;
    auto source = std::make_shared<Source>();
    source->name.resize(nameBytes);
    if (!reader.receive(source->name.data(), nameBytes)) return nullptr;
    if (!reader.get(truncated) || truncated > 1) return nullptr;
    if (!reader.get(frameCount) || frameCount < minSourceFrames || frameCount > maxSourceFrames)
        return nullptr;
    source->truncated = truncated == 1;
    source->frames.resize(frameCount);
    if (!reader.receive(source->frames.data(), frameCount * sizeof(StereoFrame))) return nullptr;
    // Onsets and the overview are not stored. They are rebuilt here, and samples that are not
    // finite or nearly silent make the load fail.
    if (!analyseSource(*source)) return nullptr;
    return source;
}

// The name's length up to maxNameBytes, cut before a UTF-8 character that would not fit whole.
// A name that is not UTF-8 there (more than three continuation bytes) is cut at the limit.
std::size_t savedNameBytes(const std::string& name) {
    // From here on name[cut] exists, as the name is longer than the limit. If a three-byte
    // character starts at byte 1022, the cut steps back from 1024 to 1022 and drops it whole.
    if (name.size() <= maxNameBytes) return name.size();
    std::size_t cut = maxNameBytes;
    const auto continues = [&](std::size_t at) {
        return (static_cast<unsigned char>(name[at]) & 0xC0) == 0x80;
    };
    while (cut > maxNameBytes - 3 && continues(cut)) --cut;
    return continues(cut) ? maxNameBytes : cut;
}

// Play and bypass are stored as doubles but act as switches, so they snap to 0 or 1 at 0.5.
// Preview is not part of the stream and is turned off.
void installControls(Engine& engine, const StoredState& state) {
    engine.mix.store(std::clamp(state.mix, 0.0, 1.0));
    engine.output.store(std::clamp(state.output, 0.0, 1.0));
    engine.hostPlay.store(state.hostPlay >= 0.5 ? 1.0 : 0.0);
    engine.bypass.store(state.bypass >= 0.5 ? 1.0 : 0.0);
    engine.preview.store(0);
}

}  // namespace

bool saveState(Engine& engine, OutputStream& stream) {
    Texture texture;
    {
        // The lock covers only the copy of the settings and the source pointer. The shared source
        // is immutable, so its samples can be written afterwards without holding up other users of
        // the lock.
        const std::lock_guard guard(engine.lock);
        texture = {engine.settings, engine.source};
    }
    if (!texture.source) return false;
    const Settings& s = texture.settings;
    const Source& source = *texture.source;
    const bool mapped = s.mapped == 1;

    Writer writer(stream);
    writer.put(magic);
    // The version follows the layout, since only mapped settings carry an order. The same flag
    // decides below whether the order is written.
    writer.put(mapped ? mappedVersion : legacyVersion);
    writer.put(static_cast<std::uint32_t>(s.style));
    writer.put(static_cast<std::uint32_t>(s.barCount));
    writer.put(s.tempo);
    writer.put(s.seed);
    writer.put(s.dialLocks);
    writer.put(s.barLocks);
    writer.put(static_cast<std::uint32_t>(s.syncToHost));
    writer.put(s.dials);
    writer.put(s.barSeeds);
    if (mapped) writer.put(sectionOrder(s));
    writer.put(engine.mix.load());
    writer.put(engine.output.load());
    writer.put(engine.hostPlay.load());
    writer.put(engine.bypass.load());
    const auto nameBytes = static_cast<std::uint32_t>(savedNameBytes(source.name));
    // The shortened length is written, not the name's full size, so that it matches the bytes that
    // follow.
    writer.put(nameBytes);
    writer.putBytes(source.name.data(), nameBytes);
    writer.put(static_cast<std::uint32_t>(source.truncated ? 1 : 0));
    writer.put(static_cast<std::uint32_t>(source.frames.size()));
    return writer.flushHead() &&
           writer.send(source.frames.data(), source.frames.size() * sizeof(StereoFrame));
}

// Reads and checks everything before taking the lock. The lock is then held through the render, so
// code that takes it sees either the old state or the complete new one.
bool loadState(Engine& engine, InputStream& stream) {
    Reader reader(stream);
    StoredState state;
    if (!readStoredState(reader, state)) return false;
    SourceRef source = readSource(reader);
    if (!source) return false;

    const std::lock_guard guard(engine.lock);
    const std::uint64_t generation = engine.requestedGeneration.load() + 1;
    // Without a live generation to watch, this render cannot be cancelled; it fails only when
    // renderTexture refuses its input.
    LoopRef loop = renderTexture(state.settings, source, generation);
    if (!loop) return false;

    // From here nothing can reject the load. Both generation numbers are set to the new loop's, so
    // the engine counts as up to date.
    engine.requestedGeneration.store(generation);
    engine.renderedGeneration = generation;
    engine.renderFailed = false;
    engine.settings = state.settings;
    engine.source = std::move(source);
    // The history belongs to the replaced settings and source.
    engine.history.clear();
    installControls(engine, state);
    publishLoop(engine, std::move(loop));
    engine.resetRequested.store(1);
    return true;
}

}  // namespace tl
