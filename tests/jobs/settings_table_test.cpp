/*
 * Holds the settings table to a hand-written list of edge values. Edges() gives, for each key that
 * --set offers, texts to be taken and texts to be refused. The tests push them through
 * SetSettingValue, the taken ones also through SaveSettings and LoadSettings, and compare what
 * ValueOf reads back. The first test ties list and table together in both directions, so a key
 * offered by one and absent from the other fails. The remaining tests cover the defaults and a key
 * that the file keeps but --set does not offer.
 */
#include "jobs/settings.h"
#include "jobs/settings_table.h"
#include "test_support.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What --set must take and refuse for each key, written out here rather than taken from the
// table, so that a wrong range or width in the table shows.
struct KeyEdges {
    const char* key;
    // Each text has to come back letter for letter, so it must be in the form ValueOf gives: "32"
    // would do for a number, "0032" would not.
    std::vector<std::string> taken;
    std::vector<std::string> refused;
};

std::string Chars(std::size_t n) { return std::string(n, 'x'); }

std::vector<KeyEdges> Edges()
{
    // The ends of an unsigned 32-bit number: 4294967295 is 2^32 - 1, and the first refused value
    // below is one more.
    const std::vector<std::string> anyNumber = {"0", "4294967295"};
    const std::vector<std::string> noNumber = {"4294967296", "-1", "", "1x"};
    // The empty text is taken, and the limit lies between 255 and 256 characters.
    auto path = [](const char* key) { return KeyEdges{key, {"", Chars(255)}, {Chars(256)}}; };
    return {
        path("WorkPath"),
        {"FolderName", {"", Chars(31)}, {Chars(32)}},
        path("Prepare"),
        path("Author"),
        path("Image"),
        path("Record"),
        path("Record2"),
        {"DevAddr", {"", "1,2,0"}, {"1,2", "10,10,10"}},
        {"DrvLetter", {"", "E"}, {"EF"}},
        {"DummyMode", anyNumber, noNumber},
        {"UseDVDDAO", anyNumber, noNumber},
        {"EjectDisc", anyNumber, noNumber},
        {"BurnSpeed", anyNumber, noNumber},
        {"BufferSize", anyNumber, noNumber},
        path("LastOpenPath"),
        {"TvStandard", {"", "PAL", "NTSC"}, {"SECAM"}},
        {"DiscSize", {"1", "4294967295"}, {"0", "4294967296"}},
        path("Convert"),
        path("Probe"),
        {"VerifyDisc", anyNumber, noNumber},
        {"TitleMenu", anyNumber, noNumber},
        {"MaxVideoRate", {"0", "1000", "9000"}, {"999", "9001", "4294967295"}},
        {"MenuTitle", {"", Chars(79)}, {Chars(80)}},
        path("MenuBackground"),
        path("MenuMusic"),
        {"MenuLanguage", {"", "fr", "pt_BR", "zh-cn", "JA"}, {"xx", "french", "pt_PT"}},
        {"EncodeQuality", {"fast", "standard", "best"}, {"", "fastest"}},
        {"ChapterMinutes", anyNumber, noNumber},
        {"ParallelJobs", anyNumber, noNumber},
    };
}

std::string ValueOf(const SettingKey& key, const Settings& settings)
{
    // Numbers are turned into decimal here because the edges are written in decimal, while the
    // file stores them as hex bytes.
    return key.type == SettingType::kNumber ? std::to_string(settings.*key.number) : key.read(settings);
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, so a search in it finds nothing.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class JobsSettingsTable : public ::testing::Test {
protected:
    TempDir scratch_;
};

TEST_F(JobsSettingsTable, EveryOfferedKeyHasItsEdgesHere)
{
    std::set<std::string> listed;
    for (const KeyEdges& edges : Edges()) {
        listed.insert(edges.key);
        EXPECT_NE(FindSettingKey(edges.key), nullptr) << edges.key;
    }
    // A new offered key fails here until Edges() has an entry for it; a stored-only key fails if
    // it is given one.
    for (const SettingKey& key : SettingKeys())
        EXPECT_EQ(listed.count(key.name), key.offered ? 1u : 0u) << key.name;
}

TEST_F(JobsSettingsTable, EveryKeyTakesItsEdgesThroughSetAndBackThroughSaveAndLoad)
{
    const std::string dir = scratch_.Path();
    for (const KeyEdges& edges : Edges()) {
        const SettingKey* key = FindSettingKey(edges.key);
        ASSERT_NE(key, nullptr) << edges.key;
        for (const std::string& value : edges.taken) {
            auto settings = std::make_unique<Settings>();
            // Each value starts from fresh defaults, so that nothing set for an earlier value or
            // key can pass for this one.
            SetDefaultSettings(*settings, "/w");
            std::string error;
            // Keys are matched without regard to case.
            std::string name = edges.key;
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            ASSERT_TRUE(SetSettingValue(settings.get(), name.c_str(), value, error)) << edges.key << "=" << value;
            EXPECT_EQ(ValueOf(*key, *settings), value) << edges.key;
            SaveSettings(*settings, dir.c_str());
            auto loaded = std::make_unique<Settings>();
            EXPECT_TRUE(LoadSettings(*loaded, dir.c_str()).empty()) << edges.key << "=" << value;
            EXPECT_EQ(ValueOf(*key, *loaded), value) << edges.key << " after saving and loading";
        }
        for (const std::string& value : edges.refused) {
            auto settings = std::make_unique<Settings>();
            SetDefaultSettings(*settings, "/w");
            const std::string before = ValueOf(*key, *settings);
            std::string error;
            EXPECT_FALSE(SetSettingValue(settings.get(), edges.key, value, error)) << edges.key << "=" << value;
            // rfind from position 0 can match only at the start: the message has to open with the
            // key's name. An empty refused value must still show, as a pair of quotes.
            EXPECT_EQ(error.rfind(edges.key, 0), 0u) << error;
            EXPECT_NE(error.find("\"" + value + "\""), std::string::npos) << error;
            EXPECT_EQ(ValueOf(*key, *settings), before) << edges.key << " changed by a refused value";
        }
    }
}

TEST_F(JobsSettingsTable, TheDefaultButtonsDefaultsAreTheLoadersAndSetTakesThem)
{
    auto loaded = std::make_unique<Settings>();
    ASSERT_TRUE(LoadSettings(*loaded, scratch_.Path().c_str()).empty());
    auto defaults = std::make_unique<Settings>();
    SetDefaultSettings(*defaults, scratch_.Path().c_str());
    for (const SettingKey& key : SettingKeys()) {
        const std::string value = ValueOf(key, *defaults);
        EXPECT_EQ(ValueOf(key, *loaded), value) << key.name;
        if (!key.offered)
            continue;
        std::string error;
        // This record is blank, without defaults: each default has to be acceptable to --set by
        // itself, as "8000" is for MaxVideoRate.
        auto set = std::make_unique<Settings>();
        EXPECT_TRUE(SetSettingValue(set.get(), key.name, value, error)) << key.name << ": " << error;
    }
    // Fixed values as well, since the comparison above would also pass if both sides were wrong in
    // the same way.
    EXPECT_STREQ(loaded->WorkPath, scratch_.Path().c_str());
    EXPECT_EQ(loaded->MaxVideoRate, 8000u);
    EXPECT_STREQ(loaded->EncodeQuality, "standard");
}

TEST_F(JobsSettingsTable, AStoredOnlyKeyIsKeptButNeitherSetNorNamed)
{
    const std::string ini = scratch_.Path() + "/BURNDECK.INI";
    {
        // The inner block closes the stream, so the lines are in the file before it is loaded.
        std::ofstream out(ini);
        out << "[General]\nVCDCreate=/opt/vcd/maker\nFolderName=Old\n";
    }
    auto settings = std::make_unique<Settings>();
    ASSERT_TRUE(LoadSettings(*settings, scratch_.Path().c_str()).empty());
    EXPECT_STREQ(settings->VCDCreate, "/opt/vcd/maker");
    SaveSettings(*settings, scratch_.Path().c_str());
    EXPECT_NE(ReadFile(ini).find("VCDCreate=/opt/vcd/maker\n"), std::string::npos) << ReadFile(ini);

    std::string unknown, stored;
    EXPECT_FALSE(SetSettingValue(settings.get(), "NoSuchKey", "x", unknown));
    EXPECT_FALSE(SetSettingValue(settings.get(), "VCDCreate", "x", stored));
    EXPECT_EQ(stored, "no settings key is named \"VCDCreate\" (the keys are " + OfferedSettingNames() + ")");
    // From the bracket on, both messages must be equal: a stored-only key is refused in the same
    // words as one that does not exist.
    EXPECT_EQ(unknown.substr(unknown.find(" (")), stored.substr(stored.find(" (")));
    EXPECT_STREQ(settings->VCDCreate, "/opt/vcd/maker");
    EXPECT_EQ(OfferedSettingNames().find("VCDCreate"), std::string::npos);

    const std::string help = SettingKeysHelp(91);
    EXPECT_EQ(help.find("VCDCreate"), std::string::npos) << help;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 91u) << line;
    EXPECT_NE(help.find("1000 to 9000, default 8000"), std::string::npos) << help;
}

}  // namespace
