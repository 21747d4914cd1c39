/*
 * Runs the program in one of three modes and turns the outcome into an exit code. Each mode builds
 * a StandaloneHost, and closes its audio before shutting the engine down, because the audio's
 * thread renders from the engine. The render check measures output without opening a device, the
 * device check plays briefly without a window, and the normal run shows the editor and loops on
 * messages.
 */
#include "standalone/standalone_host_win.h"

#include <commctrl.h>
#include <ole2.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "audiofile/export_wav.h"
#include "editor/pane_win.h"
#include "standalone/main_window_win.h"
#include "standalone/message_boxes_win.h"
#include "standalone/start_mode.h"

namespace {

constexpr int renderWaitRounds = 1000;
constexpr auto renderWaitStep = std::chrono::milliseconds(10);
constexpr int checkBlocks = 128;
constexpr int minimumPeak = 20;
constexpr int maximumPeak = 32766;
constexpr double exportMix = 1.0;
constexpr double exportOutput = 0.78;
constexpr auto deviceCheckTime = std::chrono::milliseconds(300);

// Polls for about 10 seconds at most, 1000 rounds of 10 ms. A timeout is not reported here;
// checkRender compares the generations again. The lock is released before each sleep so that
// others can take it.
void waitForFirstRender(const tl::Engine& engine) {
    for (int round = 0; round < renderWaitRounds; ++round) {
        {
            const std::lock_guard guard(engine.lock);
            if (engine.renderedGeneration == engine.requestedGeneration.load()) return;
        }
        std::this_thread::sleep_for(renderWaitStep);
    }
}

// Loudest absolute sample over 128 blocks, which is 65536 frames at 512 a block.
int previewPeak(tl::Engine& engine) {
    engine.preview.store(1);
    std::array<std::int16_t, pcm16BlockSamples> block{};
    int peak = 0;
    for (int i = 0; i < checkBlocks; ++i) {
        renderPcm16Block(engine, block);
        for (std::int16_t sample : block) peak = std::max(peak, std::abs(int{sample}));
    }
    return peak;
}

int checkRender(tl::Engine& engine) {
    waitForFirstRender(engine);
    tl::LoopRef loop;
    bool pending = false, failed = false;
    {
        // Read under one lock so that loop, generation and failure flag belong together.
        const std::lock_guard guard(engine.lock);
        loop = engine.currentLoop;
        pending = engine.renderedGeneration != engine.requestedGeneration.load();
        failed = engine.renderFailed;
    }
    if (failed || !loop || pending) return exitcode::noLoop;
    const int peak = previewPeak(engine);
    // 20 and 32766 still pass; 32767, the limit toPcm16 clamps to, counts as too loud.
    if (peak < minimumPeak || peak > maximumPeak) return exitcode::badPeak;
    const std::vector<std::uint8_t> wav = tl::encodeExportWav(*loop, exportMix, exportOutput);
    const bool riff = wav.size() >= 4 && wav[0] == 'R' && wav[1] == 'I' && wav[2] == 'F' && wav[3] == 'F';
    // Six bytes per loop frame follow the header, so 1000 frames need 6000 bytes beyond it.
    if (wav.size() != tl::exportHeaderBytes + 6 * loop->frames.size() || !riff) return exitcode::badWav;
    return exitcode::success;
}

// Step 10 of the normal run, also on the way out of an exception: the audio first, then the
// editor, the main window and its class.
struct WindowTeardown {
    StandaloneHost& host;
    HINSTANCE instance;
    bool registered = false;
    HWND window = nullptr;

    // After WM_CLOSE the editor is already null and the window gone, hence the checks. The class
    // goes last because it cannot be unregistered while its window exists.
    ~WindowTeardown() {
        host.audio.close();
        if (host.editor != nullptr) {
            morvwin::destroyPane(host.editor);
            host.editor = nullptr;
        }
        if (window != nullptr && IsWindow(window)) DestroyWindow(window);
        if (registered) unregisterMainWindowClass(instance);
    }
};

int runMessageLoop() {
    MSG message;
    for (;;) {
        // The BOOL has three outcomes: 0 for WM_QUIT, -1 for an error, otherwise a message.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) return exitcode::success;
        if (got == -1) return exitcode::messageLoopFailed;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

int runWindow(StandaloneHost& host, HINSTANCE instance) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // Stands before the first step that can fail, so each return below releases just what was set
    // up.
    WindowTeardown teardown{host, instance};
    teardown.registered = registerMainWindowClass(instance);
    if (!teardown.registered) return exitcode::classFailed;
    teardown.window = createMainWindow(instance, host);
    if (teardown.window == nullptr) return exitcode::windowFailed;
    // No control sink: the standalone has no host to tell about edits.
    host.editor = morvwin::createPane(teardown.window, &host.engine, nullptr);
    if (host.editor == nullptr) return exitcode::editorFailed;
    ShowWindow(teardown.window, startupShowCommand());
    UpdateWindow(teardown.window);
    if (!host.audio.open(teardown.window)) {
        host.editor->markPreviewUnavailable();
        showAudioUnavailable(teardown.window);
    }
    return runMessageLoop();
}

}  // namespace

int runRenderCheck(WaveDevice& device) {
    StandaloneHost host(device);
    const int code = checkRender(host.engine);
    host.audio.close();
    host.engine.shutdown();
    return code;
}

int runDeviceCheck(WaveDevice& device) {
    StandaloneHost host(device);
    int code = exitcode::noDevice;
    if (host.audio.open(nullptr)) {
        std::this_thread::sleep_for(deviceCheckTime);
        host.audio.close();
        // close has joined the service thread, so the count is final. 300 ms is about 28 buffers
        // of 512 frames at 48000 Hz.
        code = host.audio.buffersWritten() == 0 ? exitcode::noBufferRefilled : exitcode::success;
    }
    // Needed when open failed, as it can leave the event behind; otherwise it does nothing.
    host.audio.close();
    host.engine.shutdown();
    return code;
}

int runNormal(HINSTANCE instance, WaveDevice& device) {
    const bool oleReady = SUCCEEDED(OleInitialize(nullptr));
    // Lives outside the try so that an exception from runWindow still reaches the shutdown below.
    std::unique_ptr<StandaloneHost> host;
    int code = exitcode::success;
    try {
        host = std::make_unique<StandaloneHost>(device);
        code = runWindow(*host, instance);
    } catch (...) {
        code = exitcode::exception;
    }
    if (host) {
        host->audio.close();
        host->engine.shutdown();
    }
    // The host is destroyed while OLE is still initialised.
    host.reset();
    if (oleReady) OleUninitialize();
    if (code != exitcode::success) showEditorFailure();
    return code;
}

int runStandalone(std::wstring_view commandLine, HINSTANCE instance, WaveDevice& device) {
    switch (startModeOf(commandLine)) {
        case StartMode::renderCheck:
            return runRenderCheck(device);
        case StartMode::deviceCheck:
            return runDeviceCheck(device);
        case StartMode::normal:
            break;
    }
    return runNormal(instance, device);
}
