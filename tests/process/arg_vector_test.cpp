/*
 * Checks a command's word list from two sides: the words handed to a child process, and the
 * one-line text shown to a person. Quoting belongs to the shown text alone, so the first test
 * compares Text() while the second compares the raw words in Vector(). The last test fills the
 * list to its count and size limits and expects a refusal that sticks, read through Ok(). Every
 * vector is built through chained calls, and a refused word shows only in Ok() and Count().
 */
#include "process/arg_vector.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(ProcessArgVector, ShownTextFollowsOneQuotingRule)
{
    // The program name is left out of the shown text: ArgVector("tool") alone shows as an empty
    // string. Words with a blank, a tab or nothing in them gain quotes by themselves, and
    // AddQuoted forces them.
    struct Case {
        const char* name;
        ArgVector args;
        const char* shown;
    } cases[] = {
        {"plain words", ArgVector("tool").Add("-o").Add("0:00:00,0:10:00").Add("-"), "-o 0:00:00,0:10:00 -"},
        {"a path is always quoted", ArgVector("tool").Add("-o").AddQuoted("/w/MyDvd").Add("-T"), "-o \"/w/MyDvd\" -T"},
        {"blank and tab", ArgVector("tool").Add("a b").Add("c\td"), "\"a b\" \"c\td\""},
        {"quote and backslash escaped", ArgVector("tool").AddQuoted("say \"hi\" \\o/"), "\"say \\\"hi\\\" \\\\o/\""},
        {"empty word", ArgVector("tool").Add(""), "\"\""},
        {"joined option", ArgVector("tool").AddJoined("dev=", "0 -x").AddJoined("dev=", "0,1,0"),
         "dev=\"0 -x\" dev=0,1,0"},
        {"formatted", ArgVector("tool").Addf("tsize=%llus", 123456ULL), "tsize=123456s"},
        {"appended keeps its showing", ArgVector("tool").Add("-x").Append(ArgVector("other").AddQuoted("p").Add("a b")),
         "-x \"p\" \"a b\""},
        {"program only", ArgVector("tool"), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.args.Text(), c.shown) << c.name;
}

TEST(ProcessArgVector, WordsReachTheVectorAsTheyAre)
{
    ArgVector args("/bin/tool");
    args.Add("a b").AddQuoted("q\"x").AddJoined("dev=", "0 -x").Add("");
    std::vector<char*> argv = args.Vector();
    // Six entries: the program, the four added words (the empty one counts) and the closing null
    // pointer.
    ASSERT_EQ(argv.size(), 6u);
    // The closing null is left out of the copy, since a std::string must not be built from a null
    // pointer.
    std::vector<std::string> words(argv.begin(), argv.end() - 1);
    EXPECT_EQ(words, (std::vector<std::string>{"/bin/tool", "a b", "q\"x", "dev=0 -x", ""}));
    EXPECT_EQ(argv.back(), nullptr);
}

TEST(ProcessArgVector, LimitsRefuseAndNeverCut)
{
    ArgVector many("tool");
    // Starts at 1 because the program name already takes one of the kMaxArgs places.
    for (std::size_t i = 1; i < ArgVector::kMaxArgs; ++i)
        many.Add("w");
    EXPECT_TRUE(many.Ok());
    many.Add("one too many");
    EXPECT_FALSE(many.Ok());
    EXPECT_EQ(many.Count(), ArgVector::kMaxArgs);

    ArgVector longText("tool");
    longText.Add(std::string(ArgVector::kMaxText - 6, 'x'));  // "tool\0" and this word's terminator fill it
    EXPECT_TRUE(longText.Ok());
    // Even an empty word needs a byte for its terminator, and none is left.
    longText.Add("");
    EXPECT_FALSE(longText.Ok());
    // Once refused, later words are refused too: the vector is never a cut-down command.
    longText.Add("late");
    // The program and the long word; neither the empty word nor "late" was stored.
    EXPECT_EQ(longText.Count(), 2u);

    // 1099 characters and a terminator. A formatted word that is too long has to be refused, not
    // shortened.
    char huge[1100];
    std::fill(huge, huge + sizeof huge - 1, 'y');
    huge[sizeof huge - 1] = '\0';
    EXPECT_FALSE(ArgVector("tool").Addf("%s", huge).Ok());
}

}  // namespace
