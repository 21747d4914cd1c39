// The numbers of the editor's controls. The same numbers are the commands of applyCommand.
#pragma once

#include <cstdint>

namespace morvwin {

using ControlId = std::int32_t;

namespace control {
constexpr ControlId none = 0;
constexpr ControlId loadSample = 1;
constexpr ControlId demo = 2;
constexpr ControlId tempo = 3;
constexpr ControlId sync = 4;
constexpr ControlId mode = 5;
constexpr ControlId preview = 6;
constexpr ControlId seed = 7;
constexpr ControlId undo = 8;
constexpr ControlId shuffleDials = 9;
constexpr ControlId reset = 10;
constexpr ControlId dryWet = 11;
constexpr ControlId output = 12;
constexpr ControlId saveWav = 13;
constexpr ControlId dragExport = 14;
constexpr ControlId vortel = 15;
constexpr ControlId firstStyle = 20;       // 20..23, style index id - 20
constexpr ControlId firstLength = 30;      // 30..34, 2^(id - 30) bars
constexpr ControlId firstDial = 40;        // 40..51, dial index id - 40
constexpr ControlId firstDialLock = 60;    // 60..71, lock of dial id - 60
constexpr ControlId firstBarBody = 80;     // 80..99, body of bar id - 80
constexpr ControlId firstBarHeader = 100;  // 100..119, header of bar id - 100
constexpr int styleCount = 4;
constexpr int lengthCount = 5;
constexpr int dialCount = 12;
constexpr int maxBars = 16;
}  // namespace control

constexpr bool isStyle(ControlId id) {
    return id >= control::firstStyle && id < control::firstStyle + control::styleCount;
}
constexpr bool isLength(ControlId id) {
    return id >= control::firstLength && id < control::firstLength + control::lengthCount;
}
constexpr bool isDial(ControlId id) {
    return id >= control::firstDial && id < control::firstDial + control::dialCount;
}
constexpr bool isDialLock(ControlId id) {
    return id >= control::firstDialLock && id < control::firstDialLock + control::dialCount;
}
constexpr bool isBarBody(ControlId id) {
    return id >= control::firstBarBody && id < control::firstBarBody + 20;
}
constexpr bool isBarHeader(ControlId id) {
    return id >= control::firstBarHeader && id < control::firstBarHeader + 20;
}

}  // namespace morvwin
