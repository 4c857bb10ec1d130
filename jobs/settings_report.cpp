/*
 * Words the messages about lines of the settings file that are not used: unreadable numbers and
 * keys outside the settings section.
 */
#include "jobs/settings_report.h"

#include "jobs/settings.h"

std::string DescribeUnreadable(const UnreadableNumber& number)
{
    return "line " + std::to_string(number.line) + ": " + number.key + "=" + number.written +
        " is not a number from 0 to 4294967295";
}

std::string DescribeOutside(const KeyOutside& key)
{
    const std::string general = std::string("[") + kSettingsApp + "]";
    std::string text = "line " + std::to_string(key.line) + ": " + key.key;
    // An empty section leaves no name to quote, so the text gives the key's place.
    if (key.section.empty())
        return text + " stands before " + general + " and is not read";
    return text + " is under [" + key.section + "], not " + general + ", and is not read";
}
