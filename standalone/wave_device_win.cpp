/*
 * Passes each WaveDevice call straight on to Windows and returns its result unchanged. The class
 * keeps no state, so the caller owns the handles and keeps the order of calls.
 */
#include "standalone/wave_device_win.h"

namespace {

class SystemWaveDevice final : public WaveDevice {
  public:
    HANDLE createEvent() override { return CreateEventW(nullptr, FALSE, FALSE, nullptr); }
    void closeEvent(HANDLE event) override { CloseHandle(event); }
    // CALLBACK_EVENT also signals the event on open and close, so a wake-up alone does not prove a
    // finished buffer.
    MMRESULT open(HWAVEOUT& device, const WAVEFORMATEX& format, HANDLE event) override {
        return waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(event), 0,
                           CALLBACK_EVENT);
    }
    MMRESULT prepare(HWAVEOUT device, WAVEHDR& header) override {
        return waveOutPrepareHeader(device, &header, sizeof header);
    }
    MMRESULT write(HWAVEOUT device, WAVEHDR& header) override {
        return waveOutWrite(device, &header, sizeof header);
    }
    MMRESULT unprepare(HWAVEOUT device, WAVEHDR& header) override {
        return waveOutUnprepareHeader(device, &header, sizeof header);
    }
    MMRESULT reset(HWAVEOUT device) override { return waveOutReset(device); }
    MMRESULT close(HWAVEOUT device) override { return waveOutClose(device); }
};

}  // namespace

// One shared object, built on the first call.
WaveDevice& systemWaveDevice() {
    static SystemWaveDevice device;
    return device;
}
