/*
 * Converts between paths and UTF-8 text by way of char8_t strings, so the result does not depend
 * on the system's narrow code page, and turns peak magnitudes into text.
 */
#include "tools/morv-render/tool_text.h"

#include <cmath>

#include "engine/number_text.h"

namespace render {

std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path pathOf(const std::string& utf8Text) {
    return std::filesystem::path(std::u8string(utf8Text.begin(), utf8Text.end()));
}

std::string quoted(const std::filesystem::path& path) {
    std::string text = "\"";
    text += utf8(path);
    text += '"';
    return text;
}

std::string peakText(double peak) {
    // A peak of 1.0 gives 0.00 and 0.5 gives -6.02; the test keeps zero away from the logarithm.
    return peak > 0.0 ? tl::fixedText(20.0 * std::log10(peak), 2) : std::string("silent");
}

}  // namespace render
