// A wave device played by the test: it can refuse its event, formats, a header's preparation or,
// after a number of buffers, every further buffer; buffers "play" at once. The event is created
// and released through it, so the test sees the release without looking at handle values, which
// another thread may be given again at once.
#pragma once

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <mutex>
#include <vector>

#include "standalone/wave_device_win.h"

class FakeWaveDevice final : public WaveDevice {
  public:
    enum class Completion {
        signalled,  // done at once and the event set, as a device that never waits
        silent,     // done at once without the event, so only the service thread's timeout sees it
        never,      // never done
    };

    // Set up before use.
    bool refusedEvent = false;
    std::vector<DWORD> refusedRates;
    int refusedPrepare = -1;  // 0-based index of the prepare call that fails
    int acceptedWrites = INT_MAX;
    Completion completion = Completion::silent;

    // What the program did.
    HANDLE createdEvent = nullptr;
    std::vector<HANDLE> closedEvents;
    std::vector<WAVEFORMATEX> formatsTried;
    HANDLE event = nullptr;  // the one open was given
    std::atomic<int> opens{0}, prepares{0}, unprepares{0}, resets{0}, closes{0};
    std::atomic<int> writes{0}, refusals{0};
    std::atomic<int> soundingWrites{0};  // buffers with a sample other than 0

    HANDLE createEvent() override {
        if (refusedEvent) return nullptr;
        createdEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        return createdEvent;
    }
    void closeEvent(HANDLE closed) override {
        closedEvents.push_back(closed);
        CloseHandle(closed);
    }
    MMRESULT open(HWAVEOUT& device, const WAVEFORMATEX& format, HANDLE event_) override {
        formatsTried.push_back(format);
        event = event_;
        if (std::find(refusedRates.begin(), refusedRates.end(), format.nSamplesPerSec) != refusedRates.end())
            return WAVERR_BADFORMAT;
        ++opens;
        device = reinterpret_cast<HWAVEOUT>(this);
        return MMSYSERR_NOERROR;
    }
    MMRESULT prepare(HWAVEOUT device, WAVEHDR& header) override {
        if (device != reinterpret_cast<HWAVEOUT>(this)) return MMSYSERR_INVALHANDLE;
        if (prepares++ == refusedPrepare) return MMSYSERR_NOMEM;
        header.dwFlags |= WHDR_PREPARED;
        const std::lock_guard guard(lock);
        headers.push_back(&header);
        return MMSYSERR_NOERROR;
    }
    MMRESULT write(HWAVEOUT device, WAVEHDR& header) override {
        if (device != reinterpret_cast<HWAVEOUT>(this) || (header.dwFlags & WHDR_PREPARED) == 0)
            return MMSYSERR_INVALHANDLE;
        if (writes.load() >= acceptedWrites) {
            ++refusals;
            return MMSYSERR_NODRIVER;
        }
        {
            const std::lock_guard guard(lock);
            order.push_back(indexOf(header));
            priorities.push_back(GetThreadPriority(GetCurrentThread()));
            if (data.size() < 8) {
                const auto* samples = reinterpret_cast<const std::int16_t*>(header.lpData);
                data.emplace_back(samples, samples + header.dwBufferLength / 2);
            }
            lengths.push_back(header.dwBufferLength);
            const auto* samples = reinterpret_cast<const std::int16_t*>(header.lpData);
            if (std::any_of(samples, samples + header.dwBufferLength / 2,
                            [](std::int16_t v) { return v != 0; }))
                ++soundingWrites;
        }
        ++writes;
        header.dwFlags &= ~WHDR_DONE;
        if (completion != Completion::never) header.dwFlags |= WHDR_DONE;
        if (completion == Completion::signalled) SetEvent(event);
        return MMSYSERR_NOERROR;
    }
    MMRESULT unprepare(HWAVEOUT, WAVEHDR& header) override {
        ++unprepares;
        header.dwFlags &= ~WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }
    MMRESULT reset(HWAVEOUT) override {
        ++resets;
        return MMSYSERR_NOERROR;
    }
    MMRESULT close(HWAVEOUT) override {
        ++closes;
        return MMSYSERR_NOERROR;
    }

    // Copies of the recordings, taken under the lock.
    std::vector<int> writeOrder() {
        const std::lock_guard guard(lock);
        return order;
    }
    std::vector<int> writePriorities() {
        const std::lock_guard guard(lock);
        return priorities;
    }
    std::vector<std::vector<std::int16_t>> writtenData() {
        const std::lock_guard guard(lock);
        return data;
    }
    std::vector<DWORD> writtenLengths() {
        const std::lock_guard guard(lock);
        return lengths;
    }

  private:
    int indexOf(const WAVEHDR& header) const {
        const auto at = std::find(headers.begin(), headers.end(), &header);
        return at == headers.end() ? -1 : static_cast<int>(at - headers.begin());
    }

    std::mutex lock;
    std::vector<const WAVEHDR*> headers;
    std::vector<int> order;
    std::vector<int> priorities;
    std::vector<std::vector<std::int16_t>> data;
    std::vector<DWORD> lengths;
};
