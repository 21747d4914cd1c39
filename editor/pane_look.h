// The Pane's own display state that a frame is painted from, beside the engine snapshot.
#pragma once

#include <string>

#include "editor/control_id.h"

namespace morvwin {

struct PaneLook {
    bool hasSink = false;  // plug-in layout with a sink, Standalone layout without
    ControlId hover = control::none;
    std::string status;               // UTF-8, empty for none
    float shownPlayhead = -1.0f;      // the playhead the refresh check last took; below 0 for none
    bool dragHighlight = false;       // a droppable drag is over the window
    double scale = 1.0;               // the display scale the frame is drawn at, 1 to 4
    bool previewUnavailable = false;  // no audio output: Preview cannot play
};

}  // namespace morvwin
