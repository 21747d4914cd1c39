/*
 * Turns pointer, wheel and key events into changes of the engine's values, and brackets slider and
 * mode changes with begin, perform and end calls on the host's sink. Presses and keys meet in act,
 * which either finishes the action at once or stores the control in captureId; mouseMove then
 * works on that control until endCapture clears it. The wheel keeps a separate gesture, which a
 * press, a key or a move to another control closes first, so that a wheel edit is ended before the
 * next edit begins.
 */
#include "editor/controls.h"

#include <cstdlib>
#include <utility>

#include "audiofile/sample_loader.h"
#include "editor/control_values.h"
#include "editor/hit_test.h"
#include "editor/layout.h"
#include "editor/painter.h"
#include "editor/text_entry.h"
#include "engine/edits.h"

namespace morvwin {

namespace {

bool isSlider(ControlId id) {
    return id == control::dryWet || id == control::output;
}

std::uint32_t sliderParameter(ControlId id) {
    return id == control::dryWet ? parameter::dryWet : parameter::output;
}

// The bits from barCount upwards belong to no bar and are filled with ones, so the mask is full
// only when each real bar is locked. With 4 bars unused is 0xFFFFFFF0, and locks of 0xF complete
// it while 0x7 does not. The shift needs a barCount below 32.
bool everyBarLocked(const tl::Settings& settings) {
    const std::uint32_t unused = ~((std::uint32_t{1} << settings.barCount) - 1u);
    return (settings.barLocks | unused) == 0xFFFFFFFFu;
}

// The id must be a bar body, as act checks beforehand: any other id could give a shift outside 0
// to 31.
bool barLocked(const tl::Settings& settings, ControlId body) {
    return ((settings.barLocks >> (body - control::firstBarBody)) & 1u) != 0;
}

}  // namespace

Controls::Controls(tl::Engine& engine, tl::ControlSink* controlSink, ControlHost& window,
                   std::uint32_t randomSeed)
    : model(engine), sink(controlSink), host(window), random(randomSeed) {}

void Controls::mouseMove(int x, int y) {
    if (isSlider(captureId)) {
        setSlider(x);
    } else if (captureId == control::dragExport) {
        // The sum must exceed 4: a move by (2, 2) is still a click, (3, 2) starts the export.
        if (std::abs(x - downX) + std::abs(y - downY) > exportDragThreshold) {
            // Cleared before the export starts, so later moves cannot start a second one and a
            // release does not show the click hint.
            captureId = control::none;
            host.releaseMouse();
            host.startDragExport();
        }
    } else if (isDial(captureId)) {
        // Computed from the value at the press and the whole travel since then, so rounding does
        // not add up from move to move. From 0.5, 27 pixels straight up give 0.7, as 27 / 135 is
        // 0.2.
        const float value = dialDragValue(dragStartValue, x - downX, y - downY, host.shiftHeld());
        // Windows also sends moves without motion, and a dial at its end does not move further.
        if (value == dragValue) return;
        dragValue = value;
        // The last argument is true only for the first change of this drag; moved then also tells
        // endCapture that there is something to mark dirty.
        tl::setDialValue(model, captureId - control::firstDial, value, !moved);
        moved = true;
        host.invalidate();
    } else if (captureId == control::none) {
        const ControlId hit = hitTest(x, y, tl::viewSnapshot(model).settings.barCount, hasSink());
        if (hit != wheelGesture.control()) endWheel(CaptureEnd::released);
        if (hit != hoverId) {
            hoverId = hit;
            host.invalidate();
        }
        // Asked for once per stay in the window: mouseLeft clears the flag, and a failed request
        // is repeated at the next move.
        if (!tracking) tracking = host.requestLeaveNotice();
    }
}

void Controls::mouseLeft() {
    endWheel(CaptureEnd::released);
    hoverId = control::none;
    tracking = false;
    host.invalidate();
}

void Controls::press(int x, int y, bool doubleClick) {
    endWheel(CaptureEnd::released);
    // Closing the entry can commit its text, so this comes before the snapshot below; otherwise
    // act would work with settings from before the commit.
    host.closeEntry(true);
    if (host.closingOrGone()) return;
    host.focusWindow();
    const tl::ViewSnapshot snapshot = tl::viewSnapshot(model);
    const ControlId id = hitTest(x, y, snapshot.settings.barCount, hasSink());
    downX = x;
    downY = y;
    captureId = control::none;
    moved = false;
    act(id, x, doubleClick, snapshot);
}

void Controls::pressKey(ControlId id) {
    // A running drag owns captureId, and act could overwrite it and leave a slider's edit without
    // its end.
    if (captureId != control::none || host.closingOrGone()) return;
    endWheel(CaptureEnd::released);
    act(id, 0, false, tl::viewSnapshot(model));
}

void Controls::act(ControlId id, int x, bool doubleClick, const tl::ViewSnapshot& snapshot) {
    const tl::Settings& settings = snapshot.settings;
    if (id == control::none) return;
    if (id == control::loadSample) {
        host.browseForSample();
    } else if (id == control::tempo || id == control::seed) {
        entryId = id;
        host.openEntry(id, snapshot);
    } else if (id == control::dragExport) {
        captureId = id;
        host.captureMouse();
    } else if (id == control::saveWav) {
        host.saveWav();
    } else if (id == control::preview && previewUnavailableFlag) {
        host.setStatus(std::string(previewUnavailableText));
    } else if (id == control::preview) {
        // Flips the lowest bit, so 0 becomes 1 and 1 becomes 0 in one atomic step.
        model.preview.fetch_xor(1);
        host.invalidate();
    } else if (isSlider(id)) {
        captureId = id;
        host.captureMouse();
        // The edit must be open before setSlider performs it, and captureId must be set because
        // setSlider takes its control from there. The press alone already moves the slider to the
        // pointer.
        beginEdit(sliderParameter(id));
        setSlider(x);
    } else if (id == control::undo) {
        if (tl::undo(model)) notify();
    } else if (id == control::mode) {
        toggleMode();
    } else if (isDial(id) && !doubleClick) {
        // A press changes no value yet. A double-click on a dial skips this branch and reaches
        // runCommand at the end.
        captureId = id;
        dragStartValue = settings.dials[static_cast<std::size_t>(id - control::firstDial)];
        dragValue = dragStartValue;
        host.captureMouse();
    } else if (id == control::vortel && everyBarLocked(settings)) {
        host.setStatus("Unlock a bar to use VORTEL.");
    } else if (isBarBody(id) && barLocked(settings, id)) {
        host.setStatus("Click the bar header to unlock this bar.");
    } else {
        tl::runCommand(model, id, random, settings);
        notify();
    }
}

void Controls::release() {
    endCapture(CaptureEnd::released);
}

void Controls::captureLost() {
    endCapture(CaptureEnd::lost);
}

void Controls::endGesture() {
    endCapture(CaptureEnd::closing);
    endWheel(CaptureEnd::closing);
}

bool Controls::wheel(int x, int y, int delta, bool fine, std::uint64_t nowMs) {
    if (captureId != control::none) return false;  // a drag owns the control
    const ControlId id = hitTest(x, y, tl::viewSnapshot(model).settings.barCount, hasSink());
    if (!turnsWithWheel(id)) {
        endWheel(CaptureEnd::released);
        return false;
    }
    // The old gesture is closed under its own control, so the endEdit names the parameter that was
    // begun.
    if (id != wheelGesture.control()) endWheel(CaptureEnd::released);
    const int notches = wheelGesture.turn(id, delta, nowMs);
    if (notches != 0) turnByWheel(id, notches, fine);
    // Also true when the delta made no full step or the value did not change: the event still
    // belongs to this control.
    return true;
}

void Controls::wheelPause(std::uint64_t nowMs) {
    if (wheelGesture.paused(nowMs)) endWheel(CaptureEnd::released);
}

void Controls::turnByWheel(ControlId id, int notches, bool fine) {
    if (isDial(id)) {
        const int dial = id - control::firstDial;
        const float old = tl::viewSnapshot(model).settings.dials[static_cast<std::size_t>(dial)];
        // Narrowed to float before the comparison, because the stored dial is a float and a double
        // could differ from it by rounding alone.
        const auto value = static_cast<float>(wheelValue(old, notches, fine));
        if (value == old) return;
        tl::setDialValue(model, dial, value, !wheelGesture.changed);
    } else {
        auto& shared = id == control::dryWet ? model.mix : model.output;
        const double value = wheelValue(shared.load(), notches, fine);
        if (value == shared.load()) return;
        // Begun only at the first real change. A turn against the end of the range has returned
        // above, so endWheel finds changed unset and sends no unmatched endEdit.
        if (!wheelGesture.changed) beginEdit(sliderParameter(id));
        shared.exchange(value);
        performEdit(sliderParameter(id), value);
    }
    wheelGesture.changed = true;
    host.invalidate();
}

// As the end of a drag of the same control: the host's edit closes and the project is dirty,
// only when the wheel changed something.
void Controls::endWheel(CaptureEnd how) {
    // Read before close() ends the gesture, since it decides whether an edit has to be ended.
    const bool changed = wheelGesture.changed;
    const ControlId id = wheelGesture.close();
    if (!changed) return;
    if (isSlider(id)) {
        endEdit(sliderParameter(id));
        if (how == CaptureEnd::closing) return;
    }
    host.invalidate();
    setDirty();
}

void Controls::endCapture(CaptureEnd how) {
    // Cleared before the capture is released: on Windows the release itself can report a lost
    // capture, and a nested call then finds no slider and sends no second endEdit.
    const ControlId old = std::exchange(captureId, control::none);
    host.releaseMouse();
    if (isSlider(old)) {
        endEdit(sliderParameter(old));
        if (how != CaptureEnd::closing) {
            host.invalidate();
            setDirty();
        }
    } else if (old == control::dragExport) {
        if (how == CaptureEnd::released) host.setStatus("Drag this button onto an audio track to export.");
    } else if (isDial(old) && moved) {
        host.invalidate();
        setDirty();
    }
    moved = false;
}

// Needs a slider in captureId. For a slider at x0 = 10 with w = 300, x = 73 gives 0 and x = 241
// gives 1.
void Controls::setSlider(int x) {
    const double value = sliderValue(x, controlRect(captureId, hasSink()));
    (captureId == control::dryWet ? model.mix : model.output).exchange(value);
    host.invalidate();
    performEdit(sliderParameter(captureId), value);
}

void Controls::toggleMode() {
    beginEdit(parameter::hostPlay);
    // Anything above 0.5 counts as on and goes to 0.0, the rest to 1.0. A click has no drag, so
    // the edit begins and ends within this method.
    const double mode = model.hostPlay.load() > 0.5 ? 0.0 : 1.0;
    model.hostPlay.exchange(mode);
    performEdit(parameter::hostPlay, mode);
    endEdit(parameter::hostPlay);
    notify();
}

// Reads the text by the rules of entryId, which act set when it opened the entry. A refused text
// only sets a status and leaves the model as it was.
void Controls::commitEntry(std::string_view text) {
    const std::optional<double> value = parseEntry(entryId, text);
    if (!value) {
        host.setStatus(entryRefusal(entryId));
        return;
    }
    tl::setTextValue(model, entryId == control::tempo ? tl::TextField::tempo : tl::TextField::seed, *value);
    // A refusal of an earlier entry would otherwise stay up for its 3.3 s beside the new value.
    for (const ControlId field : {control::tempo, control::seed}) host.withdrawStatus(entryRefusal(field));
    notify();
}

bool Controls::loadSample(const std::filesystem::path& path) {
    tl::SampleLoad load =
        tl::loadSampleFile(path, hasSink() ? tl::SampleLoadHost::Plugin : tl::SampleLoadHost::Standalone);
    // Noted before the source is moved out. The status is independent of it: a load can succeed
    // and still have something to report.
    const bool loaded = load.source != nullptr;
    if (loaded) tl::replaceSource(model, std::move(load.source));
    if (!load.status.empty()) host.setStatus(std::move(load.status));
    if (loaded) {
        host.invalidate();
        setDirty();
    }
    return loaded;
}

void Controls::notify() {
    host.invalidate();
    setDirty();
}

void Controls::beginEdit(std::uint32_t id) {
    if (sink != nullptr) sink->beginEdit(id);
}

void Controls::performEdit(std::uint32_t id, double value) {
    if (sink != nullptr) sink->performEdit(id, value);
}

void Controls::endEdit(std::uint32_t id) {
    if (sink != nullptr) sink->endEdit(id);
}

void Controls::setDirty() {
    if (sink != nullptr) sink->setDirty();
}

}  // namespace morvwin
