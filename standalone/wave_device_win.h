// The waveOut calls of the audio output and its notification event, behind an interface so that
// tests can play a device that refuses a format or stops taking buffers.
#pragma once

#include <windows.h>

#include <mmsystem.h>

class WaveDevice {
  public:
    // The auto-reset event, not signalled, through which the device reports finished buffers;
    // null when it cannot be created.
    virtual HANDLE createEvent() = 0;
    virtual void closeEvent(HANDLE event) = 0;
    // Opens the wave mapper with event notification through `event`.
    virtual MMRESULT open(HWAVEOUT& device, const WAVEFORMATEX& format, HANDLE event) = 0;
    virtual MMRESULT prepare(HWAVEOUT device, WAVEHDR& header) = 0;
    virtual MMRESULT write(HWAVEOUT device, WAVEHDR& header) = 0;
    virtual MMRESULT unprepare(HWAVEOUT device, WAVEHDR& header) = 0;
    virtual MMRESULT reset(HWAVEOUT device) = 0;
    virtual MMRESULT close(HWAVEOUT device) = 0;

  protected:
    ~WaveDevice() = default;
};

// The system's default output.
WaveDevice& systemWaveDevice();
