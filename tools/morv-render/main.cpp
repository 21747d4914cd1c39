// morv-render's entry: the arguments as UTF-8, whatever the platform hands over, and Ctrl+C turned
// into a request to stop after the files being written.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tools/morv-render/render_tool.h"

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The files are durable and the report is out: nothing that remains (joining the helpers, freeing the
// loop and the file's bytes) changes what the user gets.
void endAtOnce(int exitCode) {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

}  // namespace

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "audiofile/sample_file_name.h"

namespace {

BOOL WINAPI onConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    interrupted.store(true);
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);  // the report is UTF-8 (sample names, dial units)
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(tl::utf8FromWide(argv[i]));
    const render::ToolConsole console{&interrupted, _isatty(_fileno(stderr)) != 0, endAtOnce};
    return render::runRender(args, std::cout, std::cerr, console);
}
#else
#include <unistd.h>

extern "C" void onInterrupt(int) {
    interrupted.store(true);
}

int main(int argc, char** argv) {
    std::signal(SIGINT, onInterrupt);
    std::vector<std::string> args(argv + 1, argv + argc);
    const render::ToolConsole console{&interrupted, isatty(STDERR_FILENO) != 0, endAtOnce};
    return render::runRender(args, std::cout, std::cerr, console);
}
#endif
