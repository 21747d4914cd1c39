/*
 * Keeps sound playing by cycling four buffers between the engine and the device. open picks a
 * rate, queues each buffer once and starts the service thread, which refills buffers as the device
 * finishes them. close ends that thread before it touches the device, so the two never use it at
 * once. open refuses to run while an earlier device or event has not been released by close.
 */
#include "standalone/wave_output_win.h"

#include <atomic>

#include "engine/engine.h"

namespace {

constexpr DWORD serviceWaitMs = 100;
constexpr DWORD rates[] = {48000, 44100};

WAVEFORMATEX pcm16Stereo(DWORD rate) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    // Two channels of two bytes each; 48000 Hz gives 192000 bytes a second.
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = rate * 4;
    return format;
}

// The device sets the done flag from its own thread, so the flag is read atomically.
bool isDone(WAVEHDR& header) {
    return (std::atomic_ref<DWORD>(header.dwFlags).load(std::memory_order_acquire) & WHDR_DONE) != 0;
}

}  // namespace

WaveOutput::WaveOutput(tl::Engine& engine_, WaveDevice& device_) : engine(engine_), calls(device_) {}

bool WaveOutput::openDevice() {
    for (DWORD rate : rates) {
        HWAVEOUT opened = nullptr;
        if (calls.open(opened, pcm16Stereo(rate), event) == MMSYSERR_NOERROR) {
            device = opened;
            // Stored before open renders the first block, so the device's rate is known by then.
            engine.sampleRate.store(static_cast<double>(rate));
            return true;
        }
    }
    return false;
}

bool WaveOutput::open(HWND noticeWindow_) {
    if (device != nullptr || event != nullptr) return false;
    event = calls.createEvent();
    if (event == nullptr) return false;
    if (!openDevice()) return false;
    noticeWindow = noticeWindow_;
    written.store(0);
    for (int i = 0; i < bufferCount; ++i) {
        Buffer& buffer = buffers[static_cast<std::size_t>(i)];
        buffer.header = WAVEHDR{};
        buffer.header.lpData = reinterpret_cast<LPSTR>(buffer.data.data());
        buffer.header.dwBufferLength = sizeof buffer.data;
        if (calls.prepare(device, buffer.header) != MMSYSERR_NOERROR || !fillBuffer(i)) {
            close();
            return false;
        }
    }
    // Set before the thread starts, since its loop ends as soon as it reads false.
    running.store(true);
    thread = CreateThread(nullptr, 0, &WaveOutput::serviceThreadEntry, this, 0, nullptr);
    if (thread == nullptr) {
        close();
        return false;
    }
    return true;
}

bool WaveOutput::fillBuffer(int index) {
    Buffer& buffer = buffers[static_cast<std::size_t>(index)];
    renderPcm16Block(engine, buffer.data);
    return calls.write(device, buffer.header) == MMSYSERR_NOERROR;
}

DWORD WINAPI WaveOutput::serviceThreadEntry(void* self) {
    static_cast<WaveOutput*>(self)->serviceThread();
    return 0;
}

void WaveOutput::serviceThread() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    int next = 0;
    while (running.load()) {
        const DWORD waited = WaitForSingleObject(event, serviceWaitMs);
        if (!running.load()) return;
        if (waited == WAIT_FAILED) {
            running.store(false);
            return;
        }
        // One wake-up can stand for several finished buffers: with 1 and 2 done, both are refilled
        // and next becomes 3. Buffers are queued in turn, so an unfinished one ends the pass.
        for (int refilled = 0; refilled < bufferCount && running.load() &&
                               isDone(buffers[static_cast<std::size_t>(next)].header);
             ++refilled) {
            if (!fillBuffer(next)) {
                running.store(false);
                // Posted rather than sent, because the window's thread may be waiting in close for
                // this thread to end.
                if (noticeWindow != nullptr) PostMessageW(noticeWindow, failureNotice, 0, 0);
                return;
            }
            written.fetch_add(1);
            next = (next + 1) % bufferCount;
        }
    }
}

void WaveOutput::close() {
    running.store(false);
    // Wakes the thread at once instead of after up to 100 ms.
    if (event != nullptr) SetEvent(event);
    if (thread != nullptr) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
        thread = nullptr;
    }
    if (device != nullptr) {
        // Hands back queued buffers, which cannot be unprepared while the device holds them.
        calls.reset(device);
        for (Buffer& buffer : buffers)
            if ((buffer.header.dwFlags & WHDR_PREPARED) != 0) calls.unprepare(device, buffer.header);
        calls.close(device);
        device = nullptr;
    }
    if (event != nullptr) {
        calls.closeEvent(event);
        event = nullptr;
    }
    noticeWindow = nullptr;
}
