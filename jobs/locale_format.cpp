/*
 * Formats numbers and times of day by the user's locale without changing the process's global
 * locale. Locale names come from the environment, and each category is opened on its own, so one
 * that fails falls back alone: plain digits for numbers, 24-hour HH:MM:SS for times.
 * UserLocaleFormat keeps the last format built and rebuilds it when either name has changed.
 */
#include "jobs/locale_format.h"

#include <climits>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <mutex>

namespace {

// A locale_t for one category of a named locale; null when the name is empty or not installed.
locale_t OpenLocale(int mask, const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    return newlocale(mask, name, nullptr);
}

}  // namespace

LocaleFormat LocaleFormat::Named(const char* numeric, const char* time)
{
    LocaleFormat format;
    if (locale_t numbers = OpenLocale(LC_NUMERIC_MASK, numeric)) {
        // Both strings belong to the locale object, so they are read before freelocale.
        format.thousands_ = nl_langinfo_l(THOUSEP, numbers);
        format.grouping_ = nl_langinfo_l(GROUPING, numbers);
        freelocale(numbers);
    }
    // Copies of the format share this one locale object; the last to go frees it.
    if (locale_t times = OpenLocale(LC_TIME_MASK, time))
        format.time_ = std::shared_ptr<void>(times, [](void* l) { freelocale(static_cast<locale_t>(l)); });
    return format;
}

LocaleFormat LocaleFormat::FromEnvironment()
{
    return Named(EnvironmentLocaleName("LC_NUMERIC").c_str(), EnvironmentLocaleName("LC_TIME").c_str());
}

std::string LocaleFormat::Number(std::uint64_t value) const
{
    std::string text = std::to_string(value);
    if (thousands_.empty())
        return text;
    // Groups are counted from the right, one byte of the rule each; past the rule's end its last
    // size repeats, and CHAR_MAX leaves the remaining digits in one group.
    std::size_t left = text.size();
    std::size_t rule = 0;
    unsigned size = 0;
    for (;;) {
        if (rule < grouping_.size())
            size = static_cast<unsigned char>(grouping_[rule++]);
        // An empty rule leaves size at 0 and ends here. With sizes of 3, 1234567 has left go 7, 4,
        // 1, giving 1,234,567.
        if (size == 0 || size >= static_cast<unsigned>(CHAR_MAX) || size >= left)
            return text;
        left -= size;
        text.insert(left, thousands_);
    }
}

std::string LocaleFormat::TimeOfDay(const std::tm& time) const
{
    char text[128];
    std::size_t length = 0;
    if (time_)
        length = strftime_l(text, sizeof text, "%X", &time, static_cast<locale_t>(time_.get()));
    else
        length = std::strftime(text, sizeof text, "%H:%M:%S", &time);
    // A result too long for the buffer has length 0 and gives an empty string.
    return std::string(text, length);
}

std::string EnvironmentLocaleName(const char* categoryVariable)
{
    // The first non-empty variable wins, so LC_ALL overrides the category and LANG comes last.
    for (const char* variable : {"LC_ALL", categoryVariable, "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] != '\0')
            return value;
    }
    return {};
}

std::shared_ptr<const LocaleFormat> UserLocaleFormat()
{
    static std::mutex mutex;
    static std::string numericName, timeName;
    static std::shared_ptr<const LocaleFormat> current;
    std::string numeric = EnvironmentLocaleName("LC_NUMERIC");
    std::string time = EnvironmentLocaleName("LC_TIME");
    std::lock_guard<std::mutex> lock(mutex);
    if (!current || numeric != numericName || time != timeName) {
        // A new object replaces the old one, so callers still holding the earlier format can go on
        // using it.
        current = std::make_shared<const LocaleFormat>(LocaleFormat::Named(numeric.c_str(), time.c_str()));
        numericName = std::move(numeric);
        timeName = std::move(time);
    }
    return current;
}
