// The named editor states that morv-shot paints, each an engine set up through its edits.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "editor/pane_look.h"
#include "engine/engine.h"

namespace shot {

struct EditorState {
    std::unique_ptr<tl::Engine> engine;
    morvwin::PaneLook look;
};

struct StateEntry {
    std::string_view name;  // also the picture's file name, "editor-<name>.png"
    EditorState (*make)();
};

std::span<const StateEntry> editorStates();

}  // namespace shot
