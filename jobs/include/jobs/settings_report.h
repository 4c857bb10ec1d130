// What a settings file holds that is not read as it stands: numbers that are neither a decimal
// number nor the stored hex form, and keys outside [General]. The loaders fill it in; each front
// end tells the user in its own way.
#pragma once

#include "jobs/cprofile.h"

#include <string>
#include <vector>

struct SettingsReport {
    std::string file;                       // the settings file read; empty when none was
    bool deviceAddressStored = false;       // whether the file has a DevAddr key, empty or not
    std::vector<UnreadableNumber> numbers;  // each took its default
    std::vector<KeyOutside> outside;        // read by no setting

    bool Clean() const { return numbers.empty() && outside.empty(); }
};

// "line 4: DummyMode=yes is not a number from 0 to 4294967295"
std::string DescribeUnreadable(const UnreadableNumber& number);
// "line 9: DiscSize is under [Video], not [General], and is not read", or for a key before the
// first section "line 1: DummyMode stands before [General] and is not read".
std::string DescribeOutside(const KeyOutside& key);
