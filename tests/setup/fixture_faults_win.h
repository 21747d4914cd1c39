// The one way each fixture module misbehaves, shared by the fixtures and the test that loads them.
#pragma once

namespace fixture {

enum Fault : int {
    LateResponse = 0,  // both channels respond only from the tenth block: a pass
    TwoExports,
    InitFails,
    TwoClasses,
    VendorWithBlank,
    RefusesNullContext,
    FiveParameters,
    EmptyView,
    OtherEditorClass,
    NoDropProperty,
    LoudSample,
    NaNSample,
    ExitFails,
    CrashesInProcess,
    LeftOnly,
    FaultCount,
};

// Environment variables through which a fixture reports what the host did to it.
inline constexpr wchar_t exitCalledVariable[] = L"MORV_FIXTURE_EXIT_CALLED";
inline constexpr wchar_t blocksVariable[] = L"MORV_FIXTURE_BLOCKS";
inline constexpr wchar_t eventsVariable[] = L"MORV_FIXTURE_EVENTS";
inline constexpr wchar_t parentVariable[] = L"MORV_FIXTURE_PARENT";

}  // namespace fixture
