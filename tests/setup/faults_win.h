// Counting and failing the setup's file-system calls through its seam.
#pragma once

#include <array>
#include <vector>

#include "setup/file_system_win.h"

namespace faults {

// The values index both the counters and the names in stepName, so the order must match there and
// StepCount must stay last.
enum Step : int {
    CreateDirectory,
    CreateForWrite,
    CreateForRead,
    Write,
    Flush,
    Read,
    Corrupt,
    Move,
    StepCount
};

// Takes 0 to StepCount - 1; the index is not checked.
inline const char* stepName(int step) {
    constexpr const char* names[] = {"create directory",
                                     "create for writing",
                                     "open for reading",
                                     "write",
                                     "flush",
                                     "read",
                                     "corrupted read",
                                     "move"};
    return names[step];
}

// While alive, the seam counts every call and makes call number `failAt` of step `failStep` fail
// (Corrupt: the read succeeds with one byte changed).
class Injector {
  public:
    // Only one injector may exist at a time, as there is a single active_ and the destructor puts
    // the Windows calls back whatever was there before.
    Injector() {
        // Set before the seam is switched, because the replacement functions use it without a null
        // check; the destructor undoes the two in reverse order.
        active_ = this;
        repair::fileSystem =
            repair::FileSystem{createDirectory, createFile, writeFile, flushFile, readFile, moveFile};
    }
    Injector(const Injector&) = delete;
    Injector& operator=(const Injector&) = delete;
    ~Injector() {
        repair::fileSystem = repair::windowsFileSystem();
        active_ = nullptr;
    }

    // Calls are numbered from 1 after this reset. A step of -1 matches nothing, which leaves a run
    // that only counts and shows how many calls there are to fail.
    void failNext(int step, int number) {
        counts.fill(0);
        readStarts.clear();
        failStep = step;
        failAt = number;
        failed = false;
    }
    // Fails one more call as well: step `step`, number `number`, counted from now on.
    void alsoFail(int step, int number) {
        secondStep = step;
        // Turns a relative number into an absolute one: with 3 writes counted and `number` 2, the
        // fifth write fails.
        secondAt = counts[step] + number;
    }

    std::array<int, StepCount> counts{};
    std::vector<int> readStarts;  // the number of the first read after each open for reading
    int failStep = -1;
    int failAt = 0;
    bool failed = false;
    int secondStep = -1;
    int secondAt = 0;

  private:
    // Counts first and compares afterwards, so failing calls are included in the numbers.
    static bool hit(int step) {
        Injector& self = *active_;
        const int number = ++self.counts[step];
        if ((step == self.failStep && number == self.failAt) ||
            (step == self.secondStep && number == self.secondAt)) {
            self.failed = true;
            return true;
        }
        return false;
    }
    static BOOL createDirectory(const wchar_t* path) {
        // The error code is set as a real failure would leave it, for callers that ask
        // GetLastError.
        if (hit(CreateDirectory)) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
        return repair::windowsFileSystem().createDirectory(path);
    }
    static HANDLE createFile(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
        const bool writing = (access & GENERIC_WRITE) != 0;
        // With 4 reads so far this stores 5, so a test can aim a fault at the first read of a
        // chosen file. It is stored even if the open itself is then made to fail.
        if (!writing) active_->readStarts.push_back(active_->counts[Read] + 1);
        if (hit(writing ? CreateForWrite : CreateForRead))
            return SetLastError(ERROR_ACCESS_DENIED), INVALID_HANDLE_VALUE;
        return repair::windowsFileSystem().createFile(path, access, share, disposition, flags);
    }
    static BOOL writeFile(HANDLE file, const void* bytes, DWORD count, DWORD* written) {
        if (hit(Write)) return SetLastError(ERROR_DISK_FULL), FALSE;
        return repair::windowsFileSystem().writeFile(file, bytes, count, written);
    }
    static BOOL flushFile(HANDLE file) {
        if (hit(Flush)) return SetLastError(ERROR_DISK_FULL), FALSE;
        return repair::windowsFileSystem().flushFile(file);
    }
    static BOOL readFile(HANDLE file, void* bytes, DWORD count, DWORD* read) {
        if (hit(Read)) return SetLastError(ERROR_READ_FAULT), FALSE;
        const BOOL ok = repair::windowsFileSystem().readFile(file, bytes, count, read);
        // Only successful reads that returned data reach the Corrupt counter, so its numbers can
        // fall behind those of Read; the empty read at the end of a file is not counted. Flipping
        // the lowest bit of the last byte, say 0x41 to 0x40, changes the content but not the
        // length.
        if (ok && *read > 0 && hit(Corrupt)) static_cast<unsigned char*>(bytes)[*read - 1] ^= 0x01;
        return ok;
    }
    static BOOL moveFile(const wchar_t* from, const wchar_t* to) {
        if (hit(Move)) return SetLastError(ERROR_SHARING_VIOLATION), FALSE;
        return repair::windowsFileSystem().moveFile(from, to);
    }

    // The seam holds plain functions without a context argument, so they find their injector
    // through this pointer.
    static inline Injector* active_ = nullptr;
};

}  // namespace faults
