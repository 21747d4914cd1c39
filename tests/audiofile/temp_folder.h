// A fresh folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Gives a test its own directory for as long as the object lives: the constructor creates it,
// operator/ forms paths inside it, and the destructor deletes the tree. writeBytes and readBytes
// move whole files as raw bytes to and from such paths.
class TempFolder {
  public:
    TempFolder() {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = std::filesystem::temp_directory_path() / ("morv-audiofile-" + std::to_string(stamp));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The error_code overload reports a failed removal here instead of throwing; an exception
        // leaving a destructor would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

    std::vector<std::filesystem::path> entries() const {
        std::vector<std::filesystem::path> names;
        // Lists one level without descending, in no fixed order, so comparisons of several names
        // need sorting first.
        for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename());
        return names;
    }

  private:
    std::filesystem::path path_;
};

inline void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A UTF-8 literal as a path: non-ASCII names must survive on every platform.
inline std::filesystem::path utf8Path(const char8_t* text) {
    return std::filesystem::path(std::u8string(text));
}
