// Writes the seed corpus of the tempo and seed entry's fuzz target: texts as a user types them,
// accepted and refused. seeds_text_entry FOLDER
#include "fuzz/seed_files.h"

int main(int argc, char** argv) {
    return fuzz_seeds::writeSeedFiles(argc, argv,
                                      {
                                          {"tempo", "120"},
                                          {"comma", " 120,5 "},
                                          {"point", "-97.25\t"},
                                          {"seed", "+271828"},
                                          {"hexadecimal", "0x2A"},
                                          {"exponent", ".5e2"},
                                          {"two-points", "1.2.3"},
                                          {"inner-blank", "12 0"},
                                      });
}
