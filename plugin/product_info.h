// The class and factory information the module reports.
#pragma once

#include "plugin/mv/factory.h"

namespace tlvst {

inline constexpr char vendorName[] = "MORV";
inline constexpr char vendorUrl[] = "";
inline constexpr char vendorEmail[] = "";
inline constexpr mv::int32 factoryFlags = mv::PFactoryInfo::kNoFlags;

inline constexpr char className[] = "MORV TESK 1.0";
// The standard's category text for audio processors; hosts compare it literally, so any change
// hides the class from them.
inline constexpr char classCategory[] = "Audio Module Class";
// Subcategories are separated by a vertical bar, from general to specific.
inline constexpr char subCategories[] = "Instrument|Sampler";
inline constexpr char classVersion[] = "1.0";
inline constexpr char sdkVersion[] = "VST 3.7";
inline constexpr mv::int32 classCardinality = mv::PClassInfo::kManyInstances;
inline constexpr mv::uint32 classFlags = 0;

}  // namespace tlvst
