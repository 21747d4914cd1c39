// The status lines of both bundle locations, as the dialog shows them in its log.
#pragma once

#include <string>
#include <vector>

namespace repair {

struct ScanReport {
    std::wstring sharedRoot;  // shown under the VST3 check box
    std::vector<std::wstring> lines;
};

// Failures 10 to 13 of the shared location propagate; the per-user location never fails the scan.
ScanReport scanStatus();

}  // namespace repair
