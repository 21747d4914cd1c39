// morv-render's entry: the arguments as UTF-8, whatever the platform hands over.
#include <iostream>
#include <string>
#include <vector>

#include "tools/morv-render/render_tool.h"

#ifdef _WIN32
#include <windows.h>

#include "audiofile/sample_file_name.h"

int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);  // the report is UTF-8 (sample names, dial units)
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(tl::utf8FromWide(argv[i]));
    return cli::runRender(args, std::cout, std::cerr);
}
#else
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return cli::runRender(args, std::cout, std::cerr);
}
#endif
