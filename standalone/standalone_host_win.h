// The program's single object and its three modes.
#pragma once

#include <windows.h>

#include <string_view>

#include "engine/engine.h"
#include "standalone/wave_device_win.h"
#include "standalone/wave_output_win.h"

namespace morvwin {
class Pane;
}

struct StandaloneHost {
    explicit StandaloneHost(WaveDevice& device) : audio(engine, device) {}

    tl::Engine engine{tl::Engine::Flavour::standalone};
    WaveOutput audio;
    morvwin::Pane* editor = nullptr;
};

namespace exitcode {
constexpr int success = 0;
constexpr int noLoop = 1;
constexpr int badPeak = 2;
constexpr int badWav = 3;
constexpr int noDevice = 5;
constexpr int noBufferRefilled = 6;
constexpr int classFailed = 10;
constexpr int windowFailed = 11;
constexpr int editorFailed = 12;
constexpr int messageLoopFailed = 13;
constexpr int exception = 14;
}  // namespace exitcode

// Runs the mode the command line selects and answers the process exit code. `device` is the
// audio device the program plays through.
int runStandalone(std::wstring_view commandLine, HINSTANCE instance, WaveDevice& device);

int runRenderCheck(WaveDevice& device);
int runDeviceCheck(WaveDevice& device);
int runNormal(HINSTANCE instance, WaveDevice& device);
