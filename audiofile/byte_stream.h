// Sequential reading with absolute seeks, over a file or a block of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace tl {

class ByteStream {
  public:
    virtual ~ByteStream() = default;
    // Reads up to `count` bytes into `buffer`; returns how many were read (0 at the end or on error).
    virtual std::size_t read(void* buffer, std::size_t count) = 0;
    // Moves to an absolute offset; false when the stream cannot go there.
    virtual bool seek(std::uint64_t offset) = 0;
    // The total length in bytes, so that a reader can tell in advance that data it would read is
    // missing; UINT64_MAX when unknown.
    virtual std::uint64_t size() const = 0;
};

// Reads exactly `count` bytes, calling `read` as often as it takes; false on a short read.
bool readExactly(ByteStream& stream, void* buffer, std::size_t count);

class MemoryByteStream final : public ByteStream {
  public:
    explicit MemoryByteStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t read(void* buffer, std::size_t count) override;
    bool seek(std::uint64_t offset) override;
    std::uint64_t size() const override { return bytes_.size(); }

  private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
};

// A regular file opened for binary reading; on Windows the path is opened in its UTF-16 form.
class FileByteStream final : public ByteStream {
  public:
    // Nothing when the path cannot be opened for reading or names a folder.
    static std::unique_ptr<FileByteStream> open(const std::filesystem::path& path);
    ~FileByteStream() override;
    FileByteStream(const FileByteStream&) = delete;
    FileByteStream& operator=(const FileByteStream&) = delete;

    std::size_t read(void* buffer, std::size_t count) override;
    bool seek(std::uint64_t offset) override;
    std::uint64_t size() const override { return size_; }

  private:
    FileByteStream(std::intptr_t handle, std::uint64_t size) : handle_(handle), size_(size) {}
    std::intptr_t handle_;
    std::uint64_t size_;
};

}  // namespace tl
