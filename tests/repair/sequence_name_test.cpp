#include "repair/sequence_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct SequenceCase {
    const char* name;
    int step;
    const char* expected;  // nullptr: no name is formed
};

const SequenceCase kSequenceCases[] = {
    {"C:\\DVD\\VTS_01_1.VOB", 1, "C:\\DVD\\VTS_01_2.VOB"},
    {"/home/me/dvd/VTS_01_1.VOB", 1, "/home/me/dvd/VTS_01_2.VOB"},
    {"D:\\Video\\Movie_09.mpg", 1, "D:\\Video\\Movie_10.mpg"},
    {"track01.mpg", 1, "track02.mpg"},
    {"TRACK07.DAT", 1, "TRACK08.DAT"},
    {"TRACK99.DAT", 1, nullptr},
    {"VTS_01_9.VOB", 1, nullptr},
    {"Movie_001.VOB", 1, "Movie_002.VOB"},
    {"Movie_999.VOB", 1, nullptr},
    {"Movie_1234.VOB", 1, nullptr},  // four digits: the fourth is no underscore
    {"MOVIE.VOB", 1, nullptr},
    {"FILE1.VOB", 1, nullptr},
    {"VTS_01_1.VOB", -1, nullptr},  // 0 is not a member
    {"VTS_01_2.VOB", -1, "VTS_01_1.VOB"},
    {"_5.vob", 1, "_6.vob"},                    // the underscore may open the file part
    {"/dvd_1/FILE.VOB", 1, nullptr},            // an underscore in the directory does not count
    {"/d/5.VOB", 1, nullptr},                   // nothing before the digits in the file part
    {"a_1.mpg.b_2.VOB", 1, "a_2.mpg.b_2.VOB"},  // ".MPG" is taken before ".VOB"
    {"ab.MPG_2.VOB", 1, nullptr},               // the ".MPG" occurrence fails; ".VOB" is not tried
    {"x_12.MpG", 1, "x_13.MpG"},
};

TEST(SequenceName, FormsTheNextMemberOrFails)
{
    for (const SequenceCase& c : kSequenceCases) {
        char out[256];
        std::memset(out, 'x', sizeof out);
        int formed = NextSequenceName(c.name, out, sizeof out, c.step);
        if (c.expected != nullptr) {
            EXPECT_EQ(formed, 1) << c.name;
            EXPECT_STREQ(out, c.expected) << c.name;
        } else {
            EXPECT_EQ(formed, 0) << c.name;
            EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, '\0')) << c.name;
        }
    }
}

TEST(SequenceName, BufferMustHoldTheTerminator)
{
    const char* name = "VTS_01_1.VOB";
    std::size_t length = std::strlen(name);
    char out[32];
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(NextSequenceName(name, out, length, 1), 0);
    EXPECT_EQ(std::string(out, length), std::string(length, '\0'));
    EXPECT_EQ(out[length], 'x') << "only the given size is cleared";
    EXPECT_EQ(NextSequenceName(name, out, length + 1, 1), 1);
    EXPECT_STREQ(out, "VTS_01_2.VOB");
}

TEST(SequenceName, ChangesTheNameInPlace)
{
    char name[] = "/media/VTS_03_8.VOB";
    ASSERT_EQ(NextSequenceName(name, name, sizeof name, 1), 1);
    EXPECT_STREQ(name, "/media/VTS_03_9.VOB");
    ASSERT_EQ(NextSequenceName(name, name, sizeof name, 1), 0);
    EXPECT_EQ(name[0], '\0');
}

}  // namespace
