// Writes the seed corpus of the number reader's fuzz target: the forms strtod knows, and numbers
// at the edges of the double range. seeds_number_text FOLDER
#include "fuzz/seed_files.h"

int main(int argc, char** argv) {
    return fuzz_seeds::writeSeedFiles(
        argc, argv,
        {
            {"decimal", "28.3"},
            {"signed-with-unit", " -4.32 dB"},
            {"exponent", "1.5e-3"},
            {"percent", "+75.5%"},
            {"integer", "271828"},
            {"hexadecimal", "0x1.8p+1"},
            {"two-signs", "0x1p+-1"},
            {"hex-subnormal", "0X2AC1a1515958CB.p-1076"},
            {"largest", "1.7976931348623157e308"},
            {"smallest", "4.9e-324"},
            {"long-exponent", "1e-99999999999999999999"},
            {"long-digits", "0.000000000000000000000000000000000012345678901234567890"},
            {"infinity", "-Infinity"},
            {"nan", "nan(12)"},
        });
}
