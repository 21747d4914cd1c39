// Writes the seed corpus of the dropped-text fuzz target: UTF-16 and 8-bit blocks holding paths
// as other programs drop them. seeds_drop_text FOLDER
#include "fuzz/seed_files.h"

namespace {

// Two builders turn path text into zero-terminated blocks, which main passes to writeSeedFiles;
// the terminator matters because the block readers yield no text from a block without a zero. A
// UTF-16 block ends in two zero bytes, one whole unit.
fuzz_seeds::SeedFile wide(const char* name, std::u16string_view text) {
    return {name, fuzz_seeds::utf16Bytes(text) + std::string(2, '\0')};
}

fuzz_seeds::SeedFile narrow(const char* name, std::string_view text) {
    return {name, std::string(text) + '\0'};
}

}  // namespace

int main(int argc, char** argv) {
    // Some seeds must yield no path: wide-two-lines keeps control characters inside after
    // trimming, and wide-network and narrow-relative lack a drive letter and colon.
    return fuzz_seeds::writeSeedFiles(argc, argv,
                                      {
                                          wide("wide-path", u"C:\\Samples\\kick.wav"),
                                          wide("wide-quoted", u"  \"D:/Loops/pad take.aiff\"\r\n"),
                                          wide("wide-two-lines", u"C:\\a.wav\r\nC:\\b.wav"),
                                          wide("wide-network", u"\\\\server\\share\\x.wav"),
                                          wide("wide-unicode", u"E:\\Kl\u00e4nge\\\u97f3.aif"),
                                          narrow("narrow-path", "C:\\caf\xe9.wav"),
                                          narrow("narrow-quoted", "\"F:\\drums\\snare.aifc\""),
                                          narrow("narrow-relative", "loops\\a.wav"),
                                      });
}
