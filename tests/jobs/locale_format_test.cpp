// Numbers and times as the user's locale writes them, from the real locales of the system.
#include <gtest/gtest.h>

#include <locale.h>

#include <string>

#include "jobs/locale_format.h"
#include "testsupport/scoped_env.h"

namespace {

std::tm AtTime(int hours, int minutes, int seconds)
{
    std::tm time{};
    time.tm_year = 127;  // 2027
    time.tm_mon = 0;
    time.tm_mday = 1;
    time.tm_hour = hours;
    time.tm_min = minutes;
    time.tm_sec = seconds;
    time.tm_isdst = -1;
    return time;
}

bool Installed(const char* name)
{
    locale_t l = newlocale(LC_ALL_MASK, name, nullptr);
    if (l != nullptr)
        freelocale(l);
    return l != nullptr;
}

}  // namespace

TEST(LocaleFormat, NumbersAndTimesFollowTheNamedLocale)
{
    struct Case {
        const char* locale;
        const char* number;     // 1234567
        const char* small;      // 4482
        const char* afternoon;  // 14:03:07
        const char* morning;    // 09:05:00
    } cases[] = {
        {"C", "1234567", "4482", "14:03:07", "09:05:00"},
        {"C.UTF-8", "1234567", "4482", "14:03:07", "09:05:00"},
        {"en_US.UTF-8", "1,234,567", "4,482", "02:03:07 PM", "09:05:00 AM"},
        {"de_DE.UTF-8", "1.234.567", "4.482", "14:03:07", "09:05:00"},
        {"ja_JP.UTF-8", "1,234,567", "4,482", "14時03分07秒", "09時05分00秒"},
        // A separator of more than one byte (U+202F, narrow no-break space) comes whole.
        {"fr_FR.UTF-8", "1\u202f234\u202f567", "4\u202f482", "14:03:07", "09:05:00"},
        // Groups of three, then of two.
        {"en_IN.UTF-8", "12,34,567", "4,482", nullptr, nullptr},
        // Not installed, or no name at all: the C locale's forms, no exception, no crash.
        {"xx_YY.UTF-8", "1234567", "4482", "14:03:07", "09:05:00"},
        {"", "1234567", "4482", "14:03:07", "09:05:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        if (c.locale[0] != '\0' && std::string(c.locale) != "xx_YY.UTF-8") {
            ASSERT_TRUE(Installed(c.locale)) << c.locale << " is not installed (scripts/install-deps.sh adds them)";
        }
        const LocaleFormat format = LocaleFormat::Named(c.locale, c.locale);
        EXPECT_EQ(format.Number(1234567), c.number);
        EXPECT_EQ(format.Number(4482), c.small);
        EXPECT_EQ(format.Number(999), "999");
        EXPECT_EQ(format.Number(0), "0");
        if (c.afternoon != nullptr) {
            EXPECT_EQ(format.TimeOfDay(AtTime(14, 3, 7)), c.afternoon);
            EXPECT_EQ(format.TimeOfDay(AtTime(9, 5, 0)), c.morning);
        }
    }
    EXPECT_EQ(LocaleFormat::Named("de_DE.UTF-8", "C").Number(18446744073709551615ull), "18.446.744.073.709.551.615");
}

TEST(LocaleFormat, NumbersAndTimesTakeTheirOwnCategories)
{
    const LocaleFormat format = LocaleFormat::Named("de_DE.UTF-8", "en_US.UTF-8");
    EXPECT_EQ(format.Number(4482), "4.482");
    EXPECT_EQ(format.TimeOfDay(AtTime(14, 3, 7)), "02:03:07 PM");
}

TEST(LocaleFormat, TheEnvironmentNamesTheLocaleOfEachCategory)
{
    struct Case {
        const char* all;
        const char* numeric;
        const char* time;
        const char* lang;
        const char* number;  // 4482
        const char* shown;   // 14:03:07
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "4482", "14:03:07"},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", "4.482", "14:03:07"},
        {nullptr, nullptr, nullptr, "en_US.UTF-8", "4,482", "02:03:07 PM"},
        // The category's own variable before LANG, LC_ALL before both; empty values do not count.
        {nullptr, "de_DE.UTF-8", "en_US.UTF-8", "C", "4.482", "02:03:07 PM"},
        {"de_DE.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "en_US.UTF-8", "4.482", "14:03:07"},
        {"", "", "en_US.UTF-8", "de_DE.UTF-8", "4.482", "02:03:07 PM"},
        // A name that is not installed leaves only its own category in C.
        {nullptr, "xx_YY.UTF-8", nullptr, "en_US.UTF-8", "4482", "02:03:07 PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.all ? c.all : "-") + " " + (c.numeric ? c.numeric : "-") + " " +
                     (c.time ? c.time : "-") + " " + (c.lang ? c.lang : "-"));
        testsupport::ScopedEnv all("LC_ALL", c.all);
        testsupport::ScopedEnv numeric("LC_NUMERIC", c.numeric);
        testsupport::ScopedEnv time("LC_TIME", c.time);
        testsupport::ScopedEnv lang("LANG", c.lang);
        const LocaleFormat format = LocaleFormat::FromEnvironment();
        EXPECT_EQ(format.Number(4482), c.number);
        EXPECT_EQ(format.TimeOfDay(AtTime(14, 3, 7)), c.shown);
        // The process's forms are those of the environment as it is now.
        EXPECT_EQ(UserLocaleFormat()->Number(4482), c.number);
        EXPECT_EQ(UserLocaleFormat()->TimeOfDay(AtTime(14, 3, 7)), c.shown);
    }
}
