// The setup's one exception and its failure kinds.
#pragma once

#include <cstdint>
#include <string>

namespace repair {

// The kinds are also the exit codes of the child processes and the numbers users quote.
enum Kind : std::int32_t {
    FolderUnresolved = 10,
    PayloadIncomplete = 11,
    PathUnreadable = 12,
    FileUnreadable = 13,
    ForeignAtDestination = 21,
    DirectoryNotCreated = 22,
    DataMismatch = 23,
    MoveFailed = 24,
    WriteUnfinished = 25,
    ElevationCancelled = 26,
    ChildNotStarted = 27,
    TestTimedOut = 28,
    EarlierBuildFound = 29,
    SharedBinaryMissing = 30,
    SharedFolderMismatch = 31,
    BinaryUnconfirmed = 32,
    EntryPointsMissing = 33,
    ModuleInitFailed = 34,
    EditorWindowFailed = 35,
    DropTargetMissing = 36,
    FactoryClassCount = 41,
    ClassIdentity = 42,
    InstanceNotCreated = 43,
    InstanceInitFailed = 44,
    FacetsMissing = 45,
    BusesMissing = 46,
    EditorMissing = 47,
    AudioSetupFailed = 48,
    ProcessingRefused = 49,
    ProcessFailed = 50,
    InvalidSamples = 51,
    NoStereoResponse = 52,
    ExitDllFailed = 53,
    UnloadFailed = 54,
    StandaloneNotWritten = 60,
    RestoreBackup = 61,
    UnknownArgument = 96,
    DialogFailed = 97,
    UnexpectedException = 98,
    LoadLibraryError = 0x10000,  // plus the low 16 bits of the Windows error
};

// Thrown by value, caught by reference; path is empty outside the file system.
struct Failure {
    std::int32_t kind;
    std::wstring path;
};

// The kind of a failed module load with Windows error `error`.
std::int32_t loadLibraryKind(std::uint32_t error);

}  // namespace repair
