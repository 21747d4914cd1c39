// Writes the seed corpus of the setup's command-line fuzz target: UTF-16 command lines as Windows
// and the setup itself start the program. seeds_setup_command_line FOLDER
#include "fuzz/seed_files.h"

int main(int argc, char** argv) {
    using fuzz_seeds::utf16Bytes;
    return fuzz_seeds::writeSeedFiles(
        argc, argv,
        {
            {"dialog", utf16Bytes(u"MORV-Setup-104.exe")},
            {"install", utf16Bytes(u"C:\\Temp\\MORV-Setup-104.exe --install-shared")},
            {"probe-quoted", utf16Bytes(u"\"C:\\Program Files\\MORV\\MORV-Setup-104.exe\" --probe-shared")},
            {"tabs", utf16Bytes(u"setup.exe\t\t--install-shared")},
            {"trailing-blank", utf16Bytes(u"setup.exe --install-shared ")},
            {"capitals", utf16Bytes(u"setup.exe --PROBE-SHARED")},
            {"open-quote", utf16Bytes(u"\"setup.exe --probe-shared")},
        });
}
