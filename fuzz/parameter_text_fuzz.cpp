// A parameter id and any UTF-16 text, as a host hands them to the controller: the answer follows
// the text rules (a unit outside ASCII refused, "On" and "Off", else the leading number strtod
// reads, converted as from a plain value), and every value it gives shows a text that reads back
// to the same text.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "fuzz/fuzz_text.h"
#include "plugin/parameters.h"
#include "plugin/unit.h"
#include "tests/engine/exact_number.h"

namespace {

// One unit for the whole run, past its first render so that its worker stays idle.
mv::Controller& controller() {
    static mv::Controller* instance = [] {
        auto* unit = new tlvst::Unit();
        while (tl::viewSnapshot(unit->model()).loop == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        void* facet = nullptr;
        if (unit->queryInterface(mv::tuid(mv::Controller::iid), &facet) != mv::kResultOk) std::abort();
        return static_cast<mv::Controller*>(facet);
    }();
    return *instance;
}

// What the text stands for, or nothing when the controller must refuse it.
std::optional<double> expectedValue(mv::ParamID id, const mv::String128 text) {
    std::string narrow;
    for (int i = 0; i < 127 && text[i] != 0; ++i) {
        if (text[i] > 0x7F) return std::nullopt;
        narrow.push_back(static_cast<char>(text[i]));
    }
    if (narrow == "On") return 1.0;
    if (narrow == "Off") return 0.0;
    const exact_number::Reading number = exact_number::classicStrtod(narrow);
    if (number.length == 0 || !std::isfinite(number.value)) return std::nullopt;
    return controller().plainParamToNormalized(id, number.value);
}

void checkShownTextReadsBack(mv::ParamID id, double value) {
    mv::Controller& c = controller();
    mv::String128 shown;
    if (c.getParamStringByValue(id, value, shown) != mv::kResultOk) std::abort();
    double again = -1.0;
    if (c.getParamValueByString(id, shown, &again) != mv::kResultOk) std::abort();
    mv::String128 shownAgain;
    if (c.getParamStringByValue(id, again, shownAgain) != mv::kResultOk) std::abort();
    // "-0.00", just below full level, reads as 0 dB and then shows as "0.00".
    const std::u16string first(shown), second(shownAgain);
    if (first != second && !(first == u"-0.00" && second == u"0.00")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr mv::ParamID ids[] = {tlvst::mixParameter,
                                          tlvst::outputParameter,
                                          tlvst::hostPlayParameter,
                                          tlvst::bypassParameter,
                                          7,
                                          tlvst::bypassParameter + 1};
    const mv::ParamID id = ids[data[0] % 6];
    // The host's field: 128 units, zero-filled after a shorter text.
    mv::String128 text = {};
    const std::u16string units = fuzz_text::utf16Units(data + 1, size - 1);
    units.copy(text, std::min<std::size_t>(units.size(), 128));
    double value = -1.0;
    const mv::tresult result = controller().getParamValueByString(id, text, &value);
    if (!tlvst::isParameter(id)) {
        if (result != mv::kInvalidArgument || value != -1.0) std::abort();
        return 0;
    }
    const std::optional<double> expected = expectedValue(id, text);
    if (!expected) {
        if (result != mv::kResultFalse || value != -1.0) std::abort();
        return 0;
    }
    if (result != mv::kResultOk || value != *expected || !(value >= 0.0 && value <= 1.0)) std::abort();
    checkShownTextReadsBack(id, value);
    return 0;
}
