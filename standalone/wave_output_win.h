// The default audio output: four 512-frame buffers of 16-bit stereo kept queued on the device and
// refilled from the engine by a service thread.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "standalone/pcm16_block.h"
#include "standalone/wave_device_win.h"

namespace tl {
class Engine;
}

class WaveOutput {
  public:
    // Posted to the notice window once when the device stops taking buffers.
    static constexpr UINT failureNotice = WM_APP + 20;
    static constexpr int bufferCount = 4;

    explicit WaveOutput(tl::Engine& engine, WaveDevice& device = systemWaveDevice());
    ~WaveOutput() { close(); }
    WaveOutput(const WaveOutput&) = delete;
    WaveOutput& operator=(const WaveOutput&) = delete;

    // Opens the device at 48 000 Hz, else 44 100 Hz, stores the rate in the engine, queues the
    // four buffers and starts the service thread. `noticeWindow` may be null.
    bool open(HWND noticeWindow);
    // Stops the thread and releases the device and the event; safe after a failed open and when
    // called again.
    void close();
    // Renders the buffer's next block and queues it; true when the device takes it.
    bool fillBuffer(int index);

    // Buffers re-queued by the service thread; the four queued by open are not counted.
    std::uint32_t buffersWritten() const { return written.load(); }

  private:
    struct Buffer {
        WAVEHDR header{};
        std::array<std::int16_t, pcm16BlockSamples> data{};
    };

    bool openDevice();
    static DWORD WINAPI serviceThreadEntry(void* self);
    void serviceThread();

    tl::Engine& engine;
    WaveDevice& calls;
    HWAVEOUT device = nullptr;
    HANDLE event = nullptr;
    std::array<Buffer, bufferCount> buffers{};
    std::atomic<bool> running{false};
    std::atomic<std::uint32_t> written{0};
    HANDLE thread = nullptr;
    HWND noticeWindow = nullptr;
};
