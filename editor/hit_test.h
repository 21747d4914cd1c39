// Which control lies under a point of the editor window.
#pragma once

#include "editor/control_id.h"

namespace morvwin {

// First match wins: the Standalone tempo box, the dial locks, Demo (inside the source box), the
// fixed controls, then the bar lane, whose header is its top 34 pixels. Gaps give 0.
ControlId hitTest(int x, int y, int barCount, bool hasSink);

}  // namespace morvwin
