// The standalone program's entry.
#include <windows.h>

#include "standalone/standalone_host_win.h"

// Passes the full command line, program name included; returns the exit code.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    return runStandalone(GetCommandLineW(), instance, systemWaveDevice());
}
