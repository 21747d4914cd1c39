// Any bytes as a state stream: the load either succeeds with a consistent engine or fails and
// leaves the engine exactly as it was.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/engine.h"
#include "tests/engine/engine_image.h"

namespace {

using testing_runtime::Image;
using testing_runtime::imageOf;

class ByteSource : public tl::InputStream {
  public:
    ByteSource(const unsigned char* data, std::size_t size, std::int32_t piece)
        : bytes(data), left(size), pieceLimit(piece) {}

    bool read(void* data, std::int32_t size, std::int32_t& delivered) override {
        const std::size_t n =
            std::min({left, static_cast<std::size_t>(size), static_cast<std::size_t>(pieceLimit)});
        if (n > 0) std::memcpy(data, bytes, n);
        bytes += n;
        left -= n;
        delivered = static_cast<std::int32_t>(n);
        return true;
    }

  private:
    const unsigned char* bytes;
    std::size_t left;
    std::int32_t pieceLimit;
};

class Discard : public tl::OutputStream {
  public:
    bool write(const void*, std::int32_t size, std::int32_t& accepted) override {
        accepted = size;
        return true;
    }
};

// One engine for the whole run, moved past its first render so that its worker stays idle and
// nothing but loadState changes it.
tl::Engine& engine() {
    static tl::Engine* instance = [] {
        auto* e = new tl::Engine();
        const std::lock_guard guard(e->lock);
        const std::uint64_t generation = e->requestedGeneration.load() + 1;
        e->requestedGeneration.store(generation);
        e->renderedGeneration = generation;
        e->settings.syncToHost = 0;
        return e;
    }();
    return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    tl::Engine& e = engine();
    {
        // Marks the engine so that a load that wrongly touches these shows up.
        const std::lock_guard guard(e.lock);
        e.preview.store(1);
        e.resetRequested.store(0);
        if (e.history.empty()) e.history.push_back({e.settings, e.source});
    }
    const Image before = imageOf(e);
    ByteSource stream(data, size, size % 3 == 0 ? 7 : tl::maxStreamPiece);
    if (!tl::loadState(e, stream)) {
        if (!(imageOf(e) == before)) std::abort();
        return 0;
    }
    const Image after = imageOf(e);
    if (!tl::isValid(after.settings) || !after.loop || after.loop->generation != after.rendered ||
        after.requested != after.rendered || after.history != 0 || after.preview != 0 ||
        after.resetRequested != 1 || after.slot != after.loop.get() ||
        !(after.mix >= 0.0 && after.mix <= 1.0))
        std::abort();
    Discard sink;
    if (!tl::saveState(e, sink)) std::abort();
    return 0;
}
