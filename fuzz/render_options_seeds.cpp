// Writes the seed corpus of morv-render's option fuzz target: command lines whose arguments are
// separated by zero bytes. seeds_render_options FOLDER
#include <initializer_list>

#include "fuzz/seed_files.h"

namespace {

fuzz_seeds::SeedFile seed(const char* name, std::initializer_list<const char*> args) {
    std::string bytes;
    for (const char* arg : args) {
        if (arg != *args.begin()) bytes.push_back('\0');
        bytes += arg;
    }
    return {name, bytes};
}

}  // namespace

int main(int argc, char** argv) {
    return fuzz_seeds::writeSeedFiles(
        argc, argv,
        {
            seed("texture",
                 {"--sample", "take.wav", "--style", "drone", "--bars=2", "--tempo", "96.504", "--seed", "7",
                  "--dial", "grain-size=0.4", "--mix", "0.25", "--output", "1e-1", "-o", "out.wav"}),
            seed("state", {"--state", "saved.xtl", "--save-state=again.xtl"}),
            seed("help", {"--help"}),
            seed("bad-tempo", {"--tempo", "0x4b0p+-2"}),
            seed("bad-mix", {"--mix=0x1p+-9999999999999999999"}),
            seed("missing-value", {"--seed"}),
            seed("unknown", {"--speed", "2"}),
        });
}
