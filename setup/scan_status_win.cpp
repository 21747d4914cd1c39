/*
 * Builds the dialog's status lines by classifying the shared and the per-user bundle against one
 * set of payloads. Failures of the shared location reach the caller, while the per-user line turns
 * its own into text.
 */
#include "setup/scan_status_win.h"

#include "setup/failure.h"
#include "setup/file_checks_win.h"

namespace repair {
namespace {

std::wstring userCopyLine(const PayloadSet& payloads) {
    try {
        const BundleLocation user = userLocation();
        const LocationStatus status = classifyLocation(user, payloads);
        // A module equal to the previous or the current payload gets the matching text even when
        // the bundle as a whole is, say, Incomplete. Absent and Foreign are ruled out first, which
        // spares the file reads.
        if (status != LocationStatus::Absent && status != LocationStatus::Foreign &&
            pathKind(user.binary) == PathKind::File &&
            (sameAsPayload(user.binary, payloads.previousModule) ||
             sameAsPayload(user.binary, payloads.module)))
            return std::wstring(userLinePrefix) + userMatchingText;
        return std::wstring(userLinePrefix) + statusText(status);
    } catch (const Failure&) {
        return userUncheckedLine;
    }
}

}  // namespace

ScanReport scanStatus() {
    ScanReport report;
    const BundleLocation shared = sharedLocation();
    const PayloadSet payloads = loadPayloadSet();
    report.sharedRoot = shared.root;
    report.lines.push_back(scanHeaderLine);
    report.lines.push_back(std::wstring(sharedLinePrefix) + statusText(classifyLocation(shared, payloads)));
    report.lines.push_back(userCopyLine(payloads));
    report.lines.push_back(std::wstring(destinationLinePrefix) + shared.bundle);
    return report;
}

}  // namespace repair
