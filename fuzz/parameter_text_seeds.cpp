// Writes the seed corpus of the parameter text fuzz target: a parameter selector byte, then a
// UTF-16 text as hosts type it. seeds_parameter_text FOLDER
#include "fuzz/seed_files.h"

namespace {

fuzz_seeds::SeedFile seed(const char* name, char parameter, std::u16string_view text) {
    return {name, std::string(1, parameter) + fuzz_seeds::utf16Bytes(text)};
}

}  // namespace

int main(int argc, char** argv) {
    return fuzz_seeds::writeSeedFiles(argc, argv,
                                      {
                                          seed("mix-percent", 0, u"50.0"),
                                          seed("mix-with-unit", 0, u"25%"),
                                          seed("output-decibels", 1, u"-4.32"),
                                          seed("output-positive", 1, u"+3 dB"),
                                          seed("output-silent", 1, u"-150"),
                                          seed("host-play-on", 2, u"On"),
                                          seed("bypass-off", 3, u"Off"),
                                          seed("bypass-number", 3, u"0.7"),
                                          seed("mix-hexadecimal", 0, u"0x1p+-1"),
                                          seed("outside-ascii", 1, u"\u22126"),
                                          seed("unknown-parameter", 4, u"5"),
                                      });
}
