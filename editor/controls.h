// What the mouse and the text entry do to the texture: hover, presses, dial and slider drags,
// releases, typed values and loaded samples. The window side is reached through ControlHost.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "editor/control_id.h"
#include "editor/wheel_gesture.h"
#include "engine/control_sink.h"
#include "engine/engine.h"

namespace morvwin {

// The editor window's services the controls call.
class ControlHost {
  public:
    virtual bool closingOrGone() const = 0;  // the window is closing or already destroyed
    virtual void invalidate() = 0;           // the whole window, without erasing
    virtual void focusWindow() = 0;
    virtual void captureMouse() = 0;
    virtual void releaseMouse() = 0;        // only when the window holds the capture
    virtual bool requestLeaveNotice() = 0;  // true when a mouse-leave notice will come
    virtual bool shiftHeld() = 0;
    virtual void setStatus(std::string text) = 0;
    virtual void withdrawStatus(std::string_view text) = 0;  // clears the status if it shows this text
    virtual void openEntry(ControlId id, const tl::ViewSnapshot& snapshot) = 0;
    virtual void closeEntry(bool commit) = 0;
    virtual void browseForSample() = 0;  // the open dialog; a chosen file comes to loadSample
    virtual void saveWav() = 0;
    virtual void startDragExport() = 0;

  protected:
    ControlHost() = default;
    ControlHost(const ControlHost&) = default;
    ControlHost& operator=(const ControlHost&) = default;
    ~ControlHost() = default;
};

// Host parameter ids of the sliders and the mode button.
namespace parameter {
inline constexpr std::uint32_t dryWet = 100;
inline constexpr std::uint32_t output = 101;
inline constexpr std::uint32_t hostPlay = 102;
}  // namespace parameter

inline constexpr int exportDragThreshold = 4;  // |dx| + |dy| above this starts the drag export

// The pixels of a press on a dial or slider and everything that follows from it. `sink` is null
// in the Standalone.
class Controls {
  public:
    Controls(tl::Engine& engine, tl::ControlSink* sink, ControlHost& host, std::uint32_t randomSeed);

    void mouseMove(int x, int y);
    void mouseLeft();
    void press(int x, int y, bool doubleClick);
    // The button went up.
    void release();
    // The mouse capture was taken away: as a release, but nothing was released to explain.
    void captureLost();
    // Ends a gesture still open when the editor closes: a slider's endEdit only, a dial drag
    // that changed the value as a release would.
    void endGesture();
    // A wheel delta at (x, y) at the tick `nowMs`; `fine` while Shift is held. True when it
    // turned a dial or a slider (or would have, at its end); false when nothing there turns.
    bool wheel(int x, int y, int delta, bool fine, std::uint64_t nowMs);
    // A key that stands for a press on `id` (Preview, Undo, Load sample, Save WAV, VORTEL): the
    // same action as a click on the control, except while a drag holds the mouse.
    void pressKey(ControlId id);
    // Called on every refresh: ends a wheel gesture that has paused long enough.
    void wheelPause(std::uint64_t nowMs);
    // Commits a text typed into the entry last opened (tempo 3 or seed 7).
    void commitEntry(std::string_view text);
    // Loads a sample file and reports the outcome; true when the source was installed.
    bool loadSample(const std::filesystem::path& path);

    // Without an audio output Preview explains itself instead of pretending to play.
    void setPreviewUnavailable() { previewUnavailableFlag = true; }
    bool previewUnavailable() const { return previewUnavailableFlag; }

    ControlId hover() const { return hoverId; }
    ControlId capture() const { return captureId; }
    bool hasSink() const { return sink != nullptr; }

  private:
    enum class CaptureEnd { released, lost, closing };

    void endCapture(CaptureEnd how);
    void turnByWheel(ControlId id, int notches, bool fine);
    void endWheel(CaptureEnd how);
    void act(ControlId id, int x, bool doubleClick, const tl::ViewSnapshot& snapshot);
    void setSlider(int x);
    void toggleMode();
    void notify();
    void beginEdit(std::uint32_t id);
    void performEdit(std::uint32_t id, double value);
    void endEdit(std::uint32_t id);
    void setDirty();

    tl::Engine& model;
    tl::ControlSink* sink;
    ControlHost& host;
    ControlId hoverId = control::none;
    ControlId captureId = control::none;
    ControlId entryId = control::tempo;
    int downX = 0;
    int downY = 0;
    bool moved = false;
    bool tracking = false;
    float dragStartValue = 0.0f;
    float dragValue = 0.0f;  // the dragged dial's value as this drag last set it
    std::uint32_t random;
    WheelGesture wheelGesture;
    bool previewUnavailableFlag = false;
};

}  // namespace morvwin
