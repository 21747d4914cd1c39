// The acceptance checks of the four payloads.
#include <gtest/gtest.h>

#include <vector>

#include "setup/payload.h"

namespace {

using repair::Payload;

// Payloads 302 and 304 must match these two lengths to the byte: 396287 and 396289 are both
// refused for 302. The table rows repeat the numbers, so change both together.
const repair::RecordedSizes recorded{396288, 467456};

// The filler 0x5A is itself 'Z', so a non-image buffer begins "ZZ" and is refused for its first
// byte alone.
std::vector<std::uint8_t> bytes(std::size_t size, bool image) {
    std::vector<std::uint8_t> data(size, 0x5A);
    if (image && size >= 2) {
        data[0] = 'M';
        data[1] = 'Z';
    }
    return data;
}

bool accepted(int id, std::size_t size, bool image) {
    const std::vector<std::uint8_t> data = bytes(size, image);
    return repair::acceptablePayload(id, Payload{data.data(), static_cast<std::uint32_t>(data.size())},
                                     recorded);
}

TEST(PayloadCheck, Table) {
    struct Case {
        int id;
        std::size_t size;
        bool image;
        bool accepted;
    };
    // 301 and 303 have a floor of 128 bytes instead of a fixed length. 303 passes with or without
    // the "MZ" start, while 300 and 305 fail despite having it, because their ids are not
    // accepted.
    const Case cases[] = {
        {301, 128, true, true},      {301, 127, true, false},     {301, 500000, false, false},
        {301, 2000000, true, true},  {302, 396288, true, true},   {302, 396289, true, false},
        {302, 396287, true, false},  {302, 396288, false, false}, {303, 637, false, true},
        {303, 128, false, true},     {303, 127, false, false},    {303, 637, true, true},
        {304, 467456, true, true},   {304, 467457, true, false},  {304, 467455, true, false},
        {304, 467456, false, false}, {305, 1000, true, false},    {300, 1000, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(accepted(c.id, c.size, c.image), c.accepted) << c.id << " of " << c.size << " bytes";
}

TEST(PayloadCheck, MissingResourceIsRefused) {
    EXPECT_FALSE(repair::acceptablePayload(303, Payload{}, recorded));
    // The size 4096 clears the 128-byte floor, so the null pointer alone must cause the refusal.
    EXPECT_FALSE(repair::acceptablePayload(301, Payload{nullptr, 4096}, recorded));
}

TEST(PayloadCheck, OnlyTheFirstTwoBytesMakeAnImage) {
    std::vector<std::uint8_t> data = bytes(200, false);
    data[0] = 'M';
    data[1] = 'z';
    EXPECT_FALSE(repair::acceptablePayload(301, Payload{data.data(), 200}, recorded));
    data[1] = 'Z';
    EXPECT_TRUE(repair::acceptablePayload(301, Payload{data.data(), 200}, recorded));
}

}  // namespace
