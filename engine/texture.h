// A settings record together with the source sample it belongs to.
#pragma once

#include "engine/settings.h"
#include "engine/source.h"

namespace tl {

// Copying shares the source; the sample data is never duplicated.
struct Texture {
    Settings settings;
    SourceRef source;
};

}  // namespace tl
