// Runs a test with the C library switched to a locale whose decimal separator is a comma, as a
// host may do for its own windows. Natively the test setup generates de_DE.UTF-8 into the folder
// named by LOCPATH; Windows knows the locale as "German".
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace testing_locale {

enum class NumberLocale { classic, comma };

inline bool decimalComma() {
    return std::localeconv()->decimal_point[0] == ',';
}

// Sets the locale for its lifetime and restores the previous one afterwards; `active` tells
// whether the asked-for locale is in effect.
class LocaleScope {
  public:
    explicit LocaleScope(NumberLocale locale) {
        const char* now = std::setlocale(LC_ALL, nullptr);
        previous = now != nullptr ? now : "C";
        if (locale == NumberLocale::classic) {
            active = std::setlocale(LC_ALL, "C") != nullptr && !decimalComma();
            return;
        }
        for (const char* name : {"de_DE.UTF-8", "German"})
            if (std::setlocale(LC_ALL, name) != nullptr && decimalComma()) {
                active = true;
                return;
            }
        std::setlocale(LC_ALL, previous.c_str());
    }
    ~LocaleScope() { std::setlocale(LC_ALL, previous.c_str()); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

    bool active = false;

  private:
    std::string previous;
};

inline std::string localeName(const ::testing::TestParamInfo<NumberLocale>& info) {
    return info.param == NumberLocale::classic ? "ClassicLocale" : "CommaLocale";
}

inline const auto bothLocales = ::testing::Values(NumberLocale::classic, NumberLocale::comma);

// For suites that run once in each locale: the locale is set before anything else of the test.
class InLocale : public ::testing::WithParamInterface<NumberLocale> {
  protected:
    InLocale() : scope(GetParam()) {}
    // For ASSERT_TRUE in SetUp: a comma locale that cannot be set fails the test.
    ::testing::AssertionResult localeSet() const {
        if (scope.active) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the comma-decimal locale is missing (the test setup generates de_DE.UTF-8 into LOCPATH)";
    }

    LocaleScope scope;
};

}  // namespace testing_locale
