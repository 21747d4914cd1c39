// The unit's controller side: parameter information, texts, conversions, handler and sink.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "fakes.h"
#include "tests/comma_locale.h"
#include "unit_fixture.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Widens byte by byte, which is right for ASCII texts only.
std::u16string widen(const std::string& text) {
    return {text.begin(), text.end()};
}

// The texts and conversions, once in the classic locale and once in one with a decimal comma: a
// host may switch the C library's locale for its own windows.
class ParameterText : public UnitTest, public testing_locale::InLocale {
  protected:
    void SetUp() override {
        // The base fixture is set up first. A locale that could not be set fails the test, rather
        // than letting it pass in the wrong one.
        UnitTest::SetUp();
        ASSERT_TRUE(localeSet());
    }
};

TEST_F(UnitTest, ParameterInfo) {
    struct Case {
        mv::ParamID id;
        const char16_t* title;
        const char16_t* units;
        mv::int32 stepCount;
        double defaultValue;
        mv::int32 flags;
    };
    const Case cases[] = {
        {100, u"Dry/Wet", u"%", 0, 1.0, mv::ParameterInfo::kCanAutomate},
        {101, u"Output", u"dB", 0, 0.78, mv::ParameterInfo::kCanAutomate},
        {102, u"Host Play", u"", 1, 0.0, mv::ParameterInfo::kCanAutomate},
        {103, u"Bypass", u"", 1, 0.0, mv::ParameterInfo::kCanAutomate | mv::ParameterInfo::kIsBypass},
    };
    EXPECT_EQ(controller->getParameterCount(), 4);
    for (mv::int32 index = 0; index < 4; ++index) {
        const Case& c = cases[index];
        mv::ParameterInfo info;
        // Filling the struct with a nonzero pattern exposes fields that the call leaves unwritten.
        std::memset(&info, 0xEE, sizeof(info));
        ASSERT_EQ(controller->getParameterInfo(index, &info), mv::kResultOk);
        EXPECT_EQ(info.id, c.id);
        EXPECT_EQ(std::u16string(info.title), c.title);
        EXPECT_EQ(std::u16string(info.shortTitle), c.title);
        EXPECT_EQ(std::u16string(info.units), c.units);
        // The rest of the 128-unit field must be zero too, not just the terminator.
        for (std::size_t i = std::u16string(info.units).size(); i < 128; ++i) ASSERT_EQ(info.units[i], 0);
        EXPECT_EQ(info.stepCount, c.stepCount);
        EXPECT_EQ(info.defaultNormalizedValue, c.defaultValue);
        EXPECT_EQ(info.unitId, 0);
        EXPECT_EQ(info.flags, c.flags);
    }
    mv::ParameterInfo info;
    // Valid indices are 0 to 3, so this tries the first one past the end and one below the start.
    EXPECT_EQ(controller->getParameterInfo(4, &info), mv::kInvalidArgument);
    EXPECT_EQ(controller->getParameterInfo(-1, &info), mv::kInvalidArgument);
    EXPECT_EQ(controller->getParameterInfo(0, nullptr), mv::kInvalidArgument);
}

TEST_P(ParameterText, ParameterTexts) {
    struct Case {
        mv::ParamID id;
        double value;
        const char* text;
    };
    // Output follows 40 * log10(value): 0.5 gives -12.04 dB, and 1e-9 would give -360 but stops at
    // the floor of -120. Finite values outside 0 to 1 are clamped, while NaN and infinity count as
    // 0, so infinity shows the lowest level and not the highest. Switches turn on at 0.5.
    const Case cases[] = {
        {100, 0.5, "50.0"}, {101, 0.78, "-4.32"},   {101, 0.0, "-120.00"}, {101, 1.0, "0.00"},
        {103, 0.49, "Off"}, {102, 0.5, "On"},       {100, 1.7, "100.0"},   {100, -0.3, "0.0"},
        {100, nan, "0.0"},  {101, 1e-9, "-120.00"}, {101, 0.5, "-12.04"},  {101, inf, "-120.00"},
        {103, 7.0, "On"},   {102, -1.0, "Off"},
    };
    for (const Case& c : cases) {
        mv::String128 text;
        // The pattern contains no zero unit, so a missing terminator cannot go unnoticed.
        std::memset(text, 0x55, sizeof(text));
        ASSERT_EQ(controller->getParamStringByValue(c.id, c.value, text), mv::kResultOk)
            << c.id << " " << c.value;
        EXPECT_EQ(std::u16string(text), widen(c.text)) << c.id << " " << c.value;
    }
    mv::String128 text;
    // 99 and 104 are the direct neighbours of the valid ids 100 to 103.
    EXPECT_EQ(controller->getParamStringByValue(99, 0.5, text), mv::kInvalidArgument);
    EXPECT_EQ(controller->getParamStringByValue(104, 0.5, text), mv::kInvalidArgument);
    EXPECT_EQ(controller->getParamStringByValue(100, 0.5, nullptr), mv::kInvalidArgument);
}

TEST_P(ParameterText, ParameterValuesFromTexts) {
    struct Case {
        mv::ParamID id;
        const char* text;
        mv::tresult result;
        double value;
    };
    // Parsing takes the longest number at the start and ignores what follows: "28,3" gives 28 in
    // both locales, and "0x1p+-1" gives 1 because its exponent is malformed. Hexadecimal is
    // accepted, so "0x10" is 16 percent. Results are clamped, so "+3 dB" becomes 1.0, and -120 dB
    // becomes exactly 0 where the formula would give 0.001. "On" and "Off" work for the continuous
    // parameters too, but only in that spelling, and numbers that are not finite are refused.
    const Case cases[] = {
        {101, "-6", mv::kResultOk, std::pow(10.0, -6.0 / 40.0)},
        {101, "-4.32", mv::kResultOk, std::pow(10.0, -4.32 / 40.0)},
        {100, "28.3", mv::kResultOk, 0.283},
        {100, "28,3", mv::kResultOk, 0.28},
        {100, "0x10", mv::kResultOk, 0.16},
        {100, "0x1p+-1", mv::kResultOk, 0.01},
        {101, "+3 dB", mv::kResultOk, 1.0},
        {101, "-150", mv::kResultOk, 0.0},
        {101, "-120", mv::kResultOk, 0.0},
        {100, "25%", mv::kResultOk, 0.25},
        {100, "  75.5", mv::kResultOk, 0.755},
        {100, "250", mv::kResultOk, 1.0},
        {100, "On", mv::kResultOk, 1.0},
        {101, "Off", mv::kResultOk, 0.0},
        {102, "0.7", mv::kResultOk, 1.0},
        {103, "0.2", mv::kResultOk, 0.0},
        {100, "loud", mv::kResultFalse, -1.0},
        {100, "", mv::kResultFalse, -1.0},
        {101, "inf", mv::kResultFalse, -1.0},
        {101, "nan", mv::kResultFalse, -1.0},
        {100, "1e999", mv::kResultFalse, -1.0},
        {102, "on", mv::kResultFalse, -1.0},
    };
    for (const Case& c : cases) {
        std::u16string text = widen(c.text);
        // No valid result is negative, so -1 still standing after a refusal shows that the output
        // was not written.
        double value = -1.0;
        EXPECT_EQ(controller->getParamValueByString(c.id, text.data(), &value), c.result) << c.text;
        EXPECT_NEAR(value, c.value, 1e-12) << c.text;
    }
    // At most 127 units are read: the 128th and later do not reach the parser.
    double value = -1.0;
    std::u16string longText(127, u' ');
    longText += u"50";
    // The digits sit in places 128 and 129, so the parser sees blanks only and finds no number.
    EXPECT_EQ(controller->getParamValueByString(100, longText.data(), &value), mv::kResultFalse);
    std::u16string ok = u"5";
    EXPECT_EQ(controller->getParamValueByString(7, ok.data(), &value), mv::kInvalidArgument);
    EXPECT_EQ(controller->getParamValueByString(100, nullptr, &value), mv::kInvalidArgument);
    EXPECT_EQ(controller->getParamValueByString(100, ok.data(), nullptr), mv::kInvalidArgument);
}

// A unit outside ASCII is never narrowed to its low byte: U+0135 would read as '5', U+014F as 'O'.
TEST_P(ParameterText, TextsWithCharactersOutsideAsciiAreRefused) {
    // Several entries would turn into a valid text if their units were cut to the low byte. U+0100
    // is a special case: its low byte is zero, which would end the text and leave a valid "25%".
    const std::u16string texts[] = {
        u"\u01350",
        u"\u014Fn",
        u"\u014Ff",
        u"50\u00A0%",
        u"\u22126",
        u"1\u0080",
        u"\u00B5",
        u"\U0001F600",
        u"-6 dB\u00B7",
        u"\uFF15",
        u"25%"
        u"\u0100",
        u"\u0130\u0131",
    };
    // The switches are included because the refusal must not depend on how a parameter reads its
    // text.
    for (const mv::ParamID id : {100u, 101u, 102u, 103u})
        for (std::u16string text : texts) {
            double value = -1.0;
            EXPECT_EQ(controller->getParamValueByString(id, text.data(), &value), mv::kResultFalse) << id;
            EXPECT_EQ(value, -1.0) << id;
        }
    // Only the units that are read count: one outside ASCII in the 128th place is never seen.
    std::u16string longText = u"50" + std::u16string(125, u' ') + u"\u0135";
    double value = -1.0;
    // "50" and 125 blanks fill exactly the 127 units that are read.
    EXPECT_EQ(controller->getParamValueByString(100, longText.data(), &value), mv::kResultOk);
    EXPECT_EQ(value, 0.5);
}

// Every text the unit shows reads back as a value that it shows with the same text; the one
// exception is "-0.00" (just below full level), which reads as 0 dB and then shows as "0.00".
TEST_P(ParameterText, TextsRoundTrip) {
    int negativeZeros = 0;
    // Texts are compared, not values, because a text keeps fewer digits: 0.28325 shows as "28.3",
    // which reads back as 0.283 and shows as "28.3" again.
    for (const mv::ParamID id : {100u, 101u})
        for (int step = 0; step <= 4000; ++step) {
            const double normalized = step / 4000.0;
            mv::String128 text;
            ASSERT_EQ(controller->getParamStringByValue(id, normalized, text), mv::kResultOk);
            double value = -1.0;
            ASSERT_EQ(controller->getParamValueByString(id, text, &value), mv::kResultOk);
            mv::String128 again;
            ASSERT_EQ(controller->getParamStringByValue(id, value, again), mv::kResultOk);
            const std::u16string shown(text);
            if (shown == u"-0.00") {
                ++negativeZeros;
                EXPECT_EQ(value, 1.0);
                EXPECT_EQ(std::u16string(again), u"0.00");
                continue;
            }
            ASSERT_EQ(std::u16string(again), shown) << id << " " << normalized;
        }
    // The step before it, 0.9995, is already at -0.0087 dB and shows as "-0.01".
    EXPECT_EQ(negativeZeros, 1) << "0.99975 (-0.0043 dB) is the one step that shows -0.00";
}

TEST_P(ParameterText, PlainConversions) {
    struct Case {
        mv::ParamID id;
        double normalized;
        double plain;
    };
    // Ids the unit does not know are not refused here; they convert like a switch, with 0.5 as the
    // threshold.
    const Case toPlain[] = {
        {100, 0.5, 50.0},
        {100, 1.7, 100.0},
        {100, -1.0, 0.0},
        {100, nan, 0.0},
        {101, 0.0, -120.0},
        {101, 1.0, 0.0},
        {101, 0.5, 40.0 * std::log10(0.5)},
        {101, 1e-9, -120.0},
        {102, 0.5, 1.0},
        {103, 0.49, 0.0},
        {7, 0.7, 1.0},
        {7, 0.2, 0.0},
    };
    for (const Case& c : toPlain)
        EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(c.id, c.normalized), c.plain)
            << c.id << " " << c.normalized;
    // The fields keep their order, so here the middle number is the expected result and the last
    // one the input. Input beyond the range is clamped, so 250 percent and +3 dB both give 1.0,
    // and NaN gives 0.
    const Case toNormalized[] = {
        {100, 0.25, 25.0},  {100, 1.0, 250.0},
        {100, 0.0, -5.0},   {100, 0.0, nan},
        {101, 0.0, -120.0}, {101, 0.0, -500.0},
        {101, 1.0, 3.0},    {101, 1.0, 0.0},
        {101, 0.0, nan},    {101, 0.5, 40.0 * std::log10(0.5)},
        {102, 1.0, 0.5},    {103, 0.0, 0.3},
        {7, 1.0, 0.9},
    };
    for (const Case& c : toNormalized)
        EXPECT_DOUBLE_EQ(controller->plainParamToNormalized(c.id, c.plain), c.normalized)
            << c.id << " " << c.plain;
}

// Runs each ParameterText test once per locale; the plain UnitTest cases run once.
INSTANTIATE_TEST_SUITE_P(Locales, ParameterText, testing_locale::bothLocales, testing_locale::localeName);

TEST_F(UnitTest, NormalizedValuesLiveInTheEngine) {
    EXPECT_EQ(controller->getParamNormalized(100), 1.0);
    EXPECT_EQ(controller->getParamNormalized(101), 0.78);
    EXPECT_EQ(controller->getParamNormalized(102), 0.0);
    // Reading an unknown id gives 0, whereas setting one is refused at the end of this test.
    EXPECT_EQ(controller->getParamNormalized(7), 0.0);
    EXPECT_EQ(controller->normalizedParamToPlain(7, 0.7), 1.0);

    struct Case {
        mv::ParamID id;
        double value;
        mv::tresult result;
        double stored;
    };
    // The rows run in order and build on each other: infinity and NaN are refused and leave the
    // 0.6 stored by the row before. Finite values are clamped, and the switches store exactly 0 or
    // 1, so 0.3 becomes 0 and 0.7 becomes 1.
    const Case cases[] = {
        {103, 0.3, mv::kResultOk, 0.0},        {103, 0.5, mv::kResultOk, 1.0},
        {100, -2.0, mv::kResultOk, 0.0},       {100, 0.3, mv::kResultOk, 0.3},
        {101, 0.6, mv::kResultOk, 0.6},        {101, inf, mv::kInvalidArgument, 0.6},
        {101, nan, mv::kInvalidArgument, 0.6}, {101, 5.0, mv::kResultOk, 1.0},
        {102, 0.7, mv::kResultOk, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(controller->setParamNormalized(c.id, c.value), c.result) << c.id << " " << c.value;
        EXPECT_EQ(controller->getParamNormalized(c.id), c.stored) << c.id << " " << c.value;
    }
    // The engine's own fields must hold the last value stored for each id, which shows that the
    // controller writes through to them.
    EXPECT_EQ(engine().bypass.load(), 1.0);
    EXPECT_EQ(engine().mix.load(), 0.3);
    EXPECT_EQ(engine().output.load(), 1.0);
    EXPECT_EQ(engine().hostPlay.load(), 1.0);
    EXPECT_EQ(controller->setParamNormalized(99, 0.5), mv::kInvalidArgument);
    EXPECT_EQ(controller->setParamNormalized(104, 0.5), mv::kInvalidArgument);
}

TEST_F(UnitTest, ControllerStateCallsAreNotImplemented) {
    fakes::ByteStream stream;
    EXPECT_EQ(controller->setState(&stream), mv::kNotImplemented);
    EXPECT_EQ(controller->getState(&stream), mv::kNotImplemented);
    // The refused getState call must not have written anything before returning.
    EXPECT_TRUE(stream.data.empty());
    EXPECT_EQ(controller->setComponentState(&stream), mv::kResultOk);
}

TEST_F(UnitTest, ViewsOnlyForTheEditorName) {
    // The name is case-sensitive, and null is answered with no view.
    EXPECT_EQ(controller->createView("Editor"), nullptr);
    EXPECT_EQ(controller->createView(nullptr), nullptr);
#if defined(_WIN32)
    // addRef returns the new count, so subtracting one gives the count before this probe, which
    // the release then undoes.
    const mv::uint32 before = unit->addRef() - 1;
    unit->release();
    mv::View* first = controller->createView("editor");
    mv::View* second = controller->createView("editor");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Two views and the probe's own reference make three.
    EXPECT_EQ(unit->addRef(), before + 3) << "each view holds the unit";
    unit->release();
    // The caller holds the only reference to a view, so this release destroys it, and the view
    // gives up its hold on the unit. The next probe therefore finds one view plus itself.
    EXPECT_EQ(first->release(), 0u);
    EXPECT_EQ(unit->addRef(), before + 2);
    unit->release();
    EXPECT_EQ(second->release(), 0u);
    EXPECT_EQ(unit->addRef(), before + 1);
    unit->release();
#else
    EXPECT_EQ(controller->createView("editor"), nullptr);  // no editor without windows
#endif
}

TEST_F(UnitTest, SinkWithoutHandlerIsQuiet) {
    // The sink has to work before a handler is set and simply drops its reports.
    tl::ControlSink& sink = unit->sink();
    sink.beginEdit(100);
    sink.performEdit(100, 0.5);
    sink.endEdit(100);
    sink.setDirty();
    EXPECT_EQ(engine().mix.load(), 1.0) << "the sink reports, it does not store";
}

TEST_F(UnitTest, SinkReportsToTheHandler) {
    fakes::RecordingHandler handler;
    ASSERT_EQ(controller->setComponentHandler(&handler), mv::kResultOk);
    tl::ControlSink& sink = unit->sink();
    sink.beginEdit(101);
    // The text of a call carries six decimals, hence "0.250000" in the expected list.
    sink.performEdit(101, 0.25);
    sink.endEdit(101);
    sink.setDirty();
    const std::vector<std::string> expected = {"beginEdit 101", "performEdit 101 0.250000", "endEdit 101",
                                               "setDirty 1"};
    EXPECT_EQ(handler.calls, expected);
    // One reference is the test's own and the other the unit's. setDirty goes through a second
    // interface that it obtains for the call, and failing to release it would leave a third.
    EXPECT_EQ(handler.refs.load(), 2u) << "setDirty released the second interface";

    // A handler may lack the second interface; setDirty then does nothing and leaves the count as
    // it was.
    handler.offersSecond = false;
    handler.calls.clear();
    sink.setDirty();
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(handler.refs.load(), 2u);
    EXPECT_EQ(controller->setComponentHandler(nullptr), mv::kResultOk);
    EXPECT_EQ(handler.refs.load(), 1u);
}

TEST_F(UnitTest, ReplacingTheHandlerMovesTheReference) {
    fakes::RecordingHandler first, second;
    ASSERT_EQ(controller->setComponentHandler(&first), mv::kResultOk);
    ASSERT_EQ(controller->setComponentHandler(&first), mv::kResultOk);  // the same handler again
    // Setting the same handler twice must neither add a reference nor lose the one already held.
    EXPECT_EQ(first.refs.load(), 2u);
    ASSERT_EQ(controller->setComponentHandler(&second), mv::kResultOk);
    EXPECT_EQ(first.refs.load(), 1u);
    EXPECT_EQ(second.refs.load(), 2u);
    unit->sink().beginEdit(102);
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.calls.size(), 1u);
    // terminate lets go of the handler, so the endEdit below no longer reaches it and its list
    // stays at one call.
    EXPECT_EQ(controller->terminate(), mv::kResultOk);
    EXPECT_EQ(second.refs.load(), 1u);
    unit->sink().endEdit(102);
    EXPECT_EQ(second.calls.size(), 1u);
}

}  // namespace
