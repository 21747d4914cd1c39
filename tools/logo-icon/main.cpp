// logo-icon OUTPUT [SIZE...]: writes the logo as an icon file, by default at 16, 24, 32, 48 and
// 256 pixels. The file is written beside the target first and then moved into place.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/logo-icon/logo_icon.h"

namespace {

// Accepts a number only if it is the whole text, so "16x" and an empty argument fail. A value too
// large for long comes back from strtol as its limit and fails the range check.
bool parseSize(const char* text, int& size) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 1 || value > 256) return false;
    size = static_cast<int>(value);
    return true;
}

// The target keeps its old content until every byte has been written, because only the finished
// file is renamed over it.
bool writeFile(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::path temporary = target;
    temporary += ".part";
    bool written = false;
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Buffered data can fail as late as the flush, so the stream's state is tested after it.
        // Leaving the block closes the file before the rename.
        file.flush();
        written = static_cast<bool>(file);
    }
    std::error_code error;
    if (written) std::filesystem::rename(temporary, target, error);
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace

// Every size is parsed before anything is drawn, so a bad one ends with code 2 and no file. A
// failed write gives 1.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: logo-icon OUTPUT [SIZE...]\n");
        return 2;
    }
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) {
        int size = 0;
        if (!parseSize(argv[i], size)) {
            std::fprintf(stderr, "logo-icon: a size is a number from 1 to 256, not \"%s\"\n", argv[i]);
            return 2;
        }
        sizes.push_back(size);
    }
    if (sizes.empty()) sizes = {16, 24, 32, 48, 256};
    std::vector<logo::Image> images;
    for (int size : sizes) images.push_back(logo::drawLogo(size));
    if (!writeFile(argv[1], logo::encodeIcon(images))) {
        std::fprintf(stderr, "logo-icon: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
