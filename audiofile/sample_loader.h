// Loading a sample file chosen by the user, with the status line text for each outcome.
#pragma once

#include <filesystem>
#include <string>

#include "engine/source.h"

namespace tl {

// The plug-in reports every outcome; the standalone program words its failures differently and
// reports only a truncated load.
enum class SampleLoadHost { Plugin, Standalone };

enum class SampleLoadOutcome { Unreadable, Rejected, Truncated, Loaded };

struct SampleLoad {
    SampleLoadOutcome outcome = SampleLoadOutcome::Unreadable;
    SourceRef source;    // set for Truncated and Loaded: the source to install
    std::string status;  // the status line text to show; empty when nothing is shown
};

// The status text for an outcome (empty when that host shows nothing).
std::string sampleLoadStatus(SampleLoadOutcome outcome, SampleLoadHost host);

// Opens the path for binary reading, reads it with `readSampleFile` under its file name and picks
// the status text. Installing the source, repainting and marking the state dirty stay with the
// caller, which installs exactly when `source` is set.
SampleLoad loadSampleFile(const std::filesystem::path& path, SampleLoadHost host);

}  // namespace tl
