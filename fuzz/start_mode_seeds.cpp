// Writes the seed corpus of the Standalone's command-line fuzz target: UTF-16 command lines as
// Windows starts the program. seeds_start_mode FOLDER
#include "fuzz/seed_files.h"

int main(int argc, char** argv) {
    using fuzz_seeds::utf16Bytes;
    return fuzz_seeds::writeSeedFiles(
        argc, argv,
        {
            {"normal", utf16Bytes(u"\"C:\\Program Files\\MORV TESK 1.0\\MORV TESK 1.0.exe\"")},
            {"render-check", utf16Bytes(u"\"C:\\Apps\\MORV TESK 1.0.exe\" --render-check")},
            {"device-check", utf16Bytes(u"standalone.exe\t--device-check")},
            {"extra-argument", utf16Bytes(u"standalone.exe --render-check --device-check")},
            {"capitals", utf16Bytes(u"standalone.exe --Render-Check")},
            {"control-characters", utf16Bytes(u"standalone.exe\x7F\x01--device-check")},
        });
}
