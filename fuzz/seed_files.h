// Writes one fuzz target's seed corpus: seeds_<name> FOLDER, with the files each program lists.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_seeds {

struct SeedFile {
    std::string name;
    std::string bytes;
};

// The little-endian UTF-16 units of a text, as hosts and Windows hand them over.
inline std::string utf16Bytes(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// The exit code of a seeds program: 0 when every file was written, 1 when one was not, 2 for a
// wrong command line.
inline int writeSeedFiles(int argc, char** argv, const std::vector<SeedFile>& seeds) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argc > 0 ? argv[0] : "seeds");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const SeedFile& seed : seeds) {
        std::ofstream out(folder / seed.name, std::ios::binary | std::ios::trunc);
        out.write(seed.bytes.data(), static_cast<std::streamsize>(seed.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], (folder / seed.name).string().c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace fuzz_seeds
