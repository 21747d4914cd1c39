// The instrument's persisted state, including the whole source sample.
#pragma once

#include "engine/byte_stream.h"

namespace tl {

class Engine;

// True when every byte of the stream was written.
bool saveState(Engine& engine, OutputStream& stream);
// True when the state was read, checked, rendered and installed; on false the engine is unchanged.
bool loadState(Engine& engine, InputStream& stream);

}  // namespace tl
