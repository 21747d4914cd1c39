// The bundle's scan metadata, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "plugin/class_id.h"
#include "test_paths.h"

namespace {

// Compares the bundle's metadata file with a document spelled out in the test, into which only the
// digits of the class id are inserted. The file is read in binary, so no line-ending translation
// can hide a carriage return, and a file that cannot be opened reads as an empty string, which
// fails the size check.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ModuleInfo, IsTheDocumentHostsScan) {
    const std::string expected = std::string(R"({
  "Name": "MORV TESK 1.0",
  "Version": "1.0",
  "Factory Info": {
    "Vendor": "MORV",
    "URL": "",
    "E-Mail": "",
    "Flags": {
      "Unicode": false,
      "Classes Discardable": false,
      "Component Non Discardable": false
    }
  },
  "Classes": [
    {
      "CID": ")") + mv::guidText(tlvst::classId).digits +
                                 R"(",
      "Category": "Audio Module Class",
      "Name": "MORV TESK 1.0",
      "Vendor": "MORV",
      "Version": "1.0",
      "SDKVersion": "VST 3.7",
      "Sub Categories": [
        "Instrument",
        "Sampler"
      ],
      "Class Flags": 0,
      "Cardinality": 2147483647,
      "Snapshots": []
    }
  ]
}
)";
    // Checks the expected text first, so a slip in the literal or a class id of the wrong length
    // stops the test before the file is read.
    ASSERT_EQ(expected.size(), 637u);
    const std::string actual = readFile(testpaths::hostPath(testpaths::moduleInfoFile));
    EXPECT_EQ(actual.size(), 637u);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(actual.find('\r'), std::string::npos);
    // Where plain char is signed, the byte 0xEF reads as -17; without the cast it would never
    // equal 0xEF and the check could not fail.
    EXPECT_NE(static_cast<unsigned char>(actual[0]), 0xEFu) << "no byte-order mark";
}

}  // namespace
