// Numbers and times as the user's locale writes them, for the texts a person reads: the window's
// sizes and free space, the Log page's time column. Arguments, settings, the log file and
// anything else a program reads keep their fixed forms and never come through here.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

class LocaleFormat {
public:
    // The forms of the named locales, one for numbers (LC_NUMERIC) and one for times (LC_TIME). A
    // name that is empty or not installed gives the C locale's forms for its category.
    static LocaleFormat Named(const char* numeric, const char* time);
    // The locales the environment names: LC_ALL, else LC_NUMERIC or LC_TIME, else LANG.
    static LocaleFormat FromEnvironment();

    // A whole number with the locale's digit grouping: 4482 is "4.482" in German, "4,482" in
    // American English and "4482" in C.
    std::string Number(std::uint64_t value) const;
    // The time of day in the locale's own form (strftime's %X): "14:03:07", "02:03:07 PM".
    std::string TimeOfDay(const std::tm& time) const;

private:
    LocaleFormat() = default;

    std::string thousands_;
    std::string grouping_;        // localeconv's form: each byte one group's size, the last repeats
    std::shared_ptr<void> time_;  // a locale_t holding LC_TIME, or none for C
};

// The locale name the environment gives for one category (LC_NUMERIC, LC_TIME, ...), empty for
// none: LC_ALL first, then the category's own variable, then LANG; empty values do not count.
std::string EnvironmentLocaleName(const char* categoryVariable);

// The forms for the environment as it is now. The process keeps them, and makes them again only
// when the locale variables change; safe to call from any thread.
std::shared_ptr<const LocaleFormat> UserLocaleFormat();
