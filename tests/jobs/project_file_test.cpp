/*
 * Checks how a project is turned into a text file and back: what gets written, what reading
 * restores, and which files are refused. The tests fill a settings and project record, turn it
 * into a ProjectFile, write that, read it again and compare both the value and the raw text. Paths
 * are the recurring concern, since those below the file's own folder are stored relative and come
 * back absolute. Other tests write the text by hand, to cover foreign keys, damaged input and
 * missing names. Each test works in its own TempDir, so none depends on another.
 */
#include "jobs/project_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

#include "jobs/action_table.h"
#include "jobs/settings_table.h"
#include "testsupport/temp_dir.h"

namespace {

// A settings record and a project record, started from the defaults for "/work", which the tests
// then fill field by field as input for ProjectFileOf.
struct Records {
    std::unique_ptr<Settings> settings = std::make_unique<Settings>();
    std::unique_ptr<Project> project = std::make_unique<Project>();
    Records()
    {
        *settings = Settings{};
        *project = Project{};
        SetDefaultSettings(*settings, "/work");
    }
    // Appends at index TitleCount and then raises it, so titles keep the order of the calls. There
    // is no capacity check here: the caller must stay within the record's arrays.
    void Add(const std::string& path, const char* label)
    {
        CopyField(project->TitlePath[project->TitleCount], path.c_str());
        CopyField(project->TitleLabel[project->TitleCount], label);
        project->TitleCount += 1;
    }
    // `title` is the zero-based index of a title added with Add, so 2 means the third one. The
    // subtitles form one flat list in call order, and only this index ties an entry to its title.
    void AddSubtitle(std::uint32_t title, const std::string& path, const char* language)
    {
        NamedSubtitle& named = project->NamedSubtitles[project->NamedSubtitleCount++];
        named.title = title;
        CopyField(named.path, path.c_str());
        CopyField(named.language, language);
    }
};

TEST(ProjectFile, SavedAndOpenedAgainItIsTheSameProject)
{
    testsupport::TempDir dir("project-file");
    Records records;
    CopyField(records.settings->FolderName, "Holiday 2026");
    CopyField(records.settings->TvStandard, "NTSC");
    records.settings->DiscSize = 8150;
    records.settings->TitleMenu = 1;
    // The value holds "=" and a non-ASCII letter: a reader has to split the line at its first "="
    // only and keep the bytes as they are.
    CopyField(records.settings->MenuTitle, "Summer: Éte = fun");
    CopyField(records.settings->MenuBackground, (dir / "art/back.png").c_str());
    CopyField(records.settings->EncodeQuality, "best");
    CopyField(records.settings->MenuLanguage, "pt_BR");
    records.settings->ChapterMinutes = 5;
    records.project->SelectedActions = kActionCreateAndIso;
    records.Add(dir / "clips/beach.mp4", "On the beach");
    records.Add("/elsewhere/party=night.mkv", "");
    // The label begins with "#", the mark of a comment line in the file. It must come back as a
    // label, because the "#" follows "Label=" and does not start the line.
    records.Add(dir / "top01.mpg", "# not a comment");

    // The last argument is a previously opened ProjectFile whose unknown keys are to be carried
    // over; a new project has none.
    const ProjectFile saved = ProjectFileOf(*records.settings, *records.project, nullptr);
    const std::string file = dir / "Holiday.burndeck";
    std::string error;
    ASSERT_TRUE(WriteProjectFile(file, saved, error)) << error;
    ProjectFile opened;
    ASSERT_TRUE(ReadProjectFile(file, opened, error)) << error;
    EXPECT_EQ(opened, saved);

    // What lies below the project file's folder is named relative to it.
    const std::string text = testsupport::ReadFile(file);
    // rfind with position 0 can match only at the start, so this is a prefix test: header, then
    // name, then action, in that order.
    EXPECT_EQ(text.rfind("BurnDeck project 1\nName=Holiday 2026\nAction=create-iso\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nTitle=clips/beach.mp4\nLabel=On the beach\n"), std::string::npos) << text;
    // The two Title lines follow each other directly, which shows that an empty label writes no
    // Label line at all. The path outside the folder stays absolute, and its "=" needs no
    // escaping.
    EXPECT_NE(text.find("\nTitle=/elsewhere/party=night.mkv\nTitle=top01.mpg\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nMenuBackground=art/back.png\n"), std::string::npos) << text;

    // Taken into other settings, the project's own values replace theirs and the rest stay.
    Records other;
    // DevAddr stands for the settings a project does not carry: it is set here so that the last
    // check can tell whether taking the project's settings left it alone.
    CopyField(other.settings->DevAddr, "1,2,0");
    TakeProjectSettings(opened, *other.settings);
    EXPECT_STREQ(other.settings->FolderName, "Holiday 2026");
    EXPECT_STREQ(other.settings->TvStandard, "NTSC");
    EXPECT_EQ(other.settings->DiscSize, 8150u);
    EXPECT_EQ(other.settings->ChapterMinutes, 5u);
    EXPECT_STREQ(other.settings->MenuLanguage, "pt_BR") << "the disc's menu language is the project's";
    // The file holds only "art/back.png", so the full path here shows that reading put the folder
    // back in front.
    EXPECT_STREQ(other.settings->MenuBackground, (dir / "art/back.png").c_str());
    EXPECT_STREQ(other.settings->DevAddr, "1,2,0");

    // Moved with its folder, the project finds its files in the new place.
    const std::string moved = dir.Path() + "-moved";
    ASSERT_EQ(rename(dir.Path().c_str(), moved.c_str()), 0);
    ProjectFile again;
    // The result is kept and asserted only after the folder has been renamed back. An assertion
    // here would leave the test at once, with the folder still under a name that TempDir does not
    // know.
    const bool read = ReadProjectFile(moved + "/Holiday.burndeck", again, error);
    rename(moved.c_str(), dir.Path().c_str());
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(again.titles.size(), 3u);
    // Relative entries follow the folder, while the absolute one checked next stays as it was.
    EXPECT_EQ(again.titles[0].path, moved + "/clips/beach.mp4");
    EXPECT_EQ(again.titles[1].path, "/elsewhere/party=night.mkv");
}

TEST(ProjectFile, SubtitleFilesGoWithTheirTitleSetsWithTheirLanguages)
{
    testsupport::TempDir dir("project-file");
    Records records;
    CopyField(records.settings->FolderName, "Films");
    records.Add(dir / "clips/beach.mp4", "On the beach");
    records.Add(dir / "party.mkv", "");
    records.Add(dir / "harbour.mkv", "");
    // Named in the record out of title order: each goes with its own title set, in its order.
    records.AddSubtitle(2, dir / "harbour-en.srt", "en");
    // An empty language is allowed: this entry is written as a Subtitle line with no SubtitleLang
    // after it.
    records.AddSubtitle(0, dir / "clips/beach.fr.srt", "");
    records.AddSubtitle(0, "/elsewhere/beach subs.ass", "de");

    const ProjectFile saved = ProjectFileOf(*records.settings, *records.project, nullptr);
    ASSERT_EQ(saved.titles.size(), 3u);
    // Title 0 gets its two files in the order they were added, although the entry for title 2
    // stands before them in the record.
    EXPECT_EQ(
        saved.titles[0].subtitles,
        (std::vector<ProjectFileSubtitle>{{dir / "clips/beach.fr.srt", ""}, {"/elsewhere/beach subs.ass", "de"}}));
    EXPECT_TRUE(saved.titles[1].subtitles.empty());
    const std::string file = dir / "Films.burndeck";
    std::string error;
    ASSERT_TRUE(WriteProjectFile(file, saved, error)) << error;
    ProjectFile opened;
    ASSERT_TRUE(ReadProjectFile(file, opened, error)) << error;
    EXPECT_EQ(opened, saved);
    const std::string text = testsupport::ReadFile(file);
    // The whole text is compared, so an extra or misplaced line fails. The settings lines in the
    // middle are built from saved.settings, which keeps the check independent of which settings a
    // project carries.
    EXPECT_EQ(
        text,
        "BurnDeck project 1\nName=Films\n" +
            [&] {
                std::string settings;
                for (const ProjectFileKey& key : saved.settings)
                    settings += key.key + "=" + key.value + "\n";
                return settings;
            }() +
            "Title=clips/beach.mp4\nLabel=On the beach\nSubtitle=clips/beach.fr.srt\n"
            "Subtitle=/elsewhere/beach subs.ass\nSubtitleLang=de\nTitle=party.mkv\nTitle=harbour.mkv\n"
            "Subtitle=harbour-en.srt\nSubtitleLang=en\n");

    // Written by hand: a language in its three-letter form, keys in any case, a kept key among them.
    ASSERT_TRUE(testsupport::WriteFile(file,
                                       "BurnDeck project 1\nTitle=a.mkv\nsubtitle=subs/a.srt\n"
                                       "SUBTITLELANG=ger\nNote=x\nSubtitle=/b.srt\n"));
    // `opened` still holds three titles from the read above. Finding one afterwards shows that a
    // successful read replaces the old content instead of adding to it.
    ASSERT_TRUE(ReadProjectFile(file, opened, error)) << error;
    ASSERT_EQ(opened.titles.size(), 1u);
    // SubtitleLang belongs to the Subtitle before it, so "ger" becomes "de" on the first file and
    // the second has no language. The relative path is resolved against the project's folder, the
    // absolute one is not.
    EXPECT_EQ(opened.titles[0].subtitles,
              (std::vector<ProjectFileSubtitle>{{dir / "subs/a.srt", "de"}, {"/b.srt", ""}}));
    // Note stands between two subtitles, yet it is kept with the title set, under its original
    // spelling.
    EXPECT_EQ(opened.titles[0].kept, (std::vector<ProjectFileKey>{{"Note", "x"}}));
}

TEST(ProjectFile, KeysItDoesNotKnowAreKeptWhereTheyStood)
{
    testsupport::TempDir dir("project-file");
    const std::string file = dir / "Trip.burndeck";
    // The first line ends in CR LF and the others in LF, and a comment and a blank line stand
    // between the keys; all of this must be accepted.
    ASSERT_TRUE(testsupport::WriteFile(file,
                                       "BurnDeck project 1\r\n"
                                       "Name=Trip\n"
                                       "# made by hand\n"
                                       "\n"
                                       "Chapters=auto\n"
                                       "DiscSize=4482\n"
                                       "Title=a.mp4\n"
                                       "Audio=de\n"
                                       "Label=First\n"
                                       "Title=b.mp4\n"));
    ProjectFile opened;
    std::string error;
    ASSERT_TRUE(ReadProjectFile(file, opened, error)) << error;
    // Only the unknown key is kept. DiscSize is a known setting, and the comment and the blank
    // line leave no entry.
    EXPECT_EQ(opened.kept, (std::vector<ProjectFileKey>{{"Chapters", "auto"}}));
    ASSERT_EQ(opened.titles.size(), 2u);
    EXPECT_EQ(opened.titles[0].kept, (std::vector<ProjectFileKey>{{"Audio", "de"}}));
    EXPECT_EQ(opened.titles[0].label, "First");

    // Saved from the window's record: the kept keys go back with the project and with the
    // title set whose file is still listed; b.mp4's place is now c.mp4's.
    Records records;
    CopyField(records.settings->FolderName, "Trip");
    // c.mp4 takes the first place and a.mp4 moves to the second, so kept keys matched by position
    // would land on the wrong title set; they have to be matched by path.
    records.Add(dir / "c.mp4", "");
    records.Add(dir / "a.mp4", "First");
    ASSERT_TRUE(WriteProjectFile(file, ProjectFileOf(*records.settings, *records.project, &opened), error)) << error;
    const std::string text = testsupport::ReadFile(file);
    // The project's kept key stands right before the first Title, and a title set's kept keys come
    // after its Label, even though Audio stood before Label in the file that was read.
    EXPECT_NE(text.find("\nChapters=auto\nTitle=c.mp4\nTitle=a.mp4\nLabel=First\nAudio=de\n"), std::string::npos)
        << text;
}

TEST(ProjectFile, ADamagedFileIsRefusedWithItsLineAndNothingIsTaken)
{
    testsupport::TempDir dir("project-file");
    const std::string file = dir / "Bad.burndeck";
    const std::string head = "BurnDeck project 1\n";
    std::string titles;
    for (int i = 0; i < 100; ++i)
        titles += "Title=t" + std::to_string(i) + ".mpg\n";
    std::string subtitles;
    for (int i = 0; i < 33; ++i)
        subtitles += "Subtitle=s" + std::to_string(i) + ".srt\n";
    struct Case {
        const char* what;
        std::string text;
        std::string error;  // after "FILE: "
    };
    const Case cases[] = {
        {"empty", "", "line 1: not a BurnDeck project file (the first line must be \"BurnDeck project 1\")"},
        {"another file", "[General]\nWorkPath=/x\n",
         "line 1: not a BurnDeck project file (the first line must be \"BurnDeck project 1\")"},
        {"a newer format", "BurnDeck project 2\nName=x\n",
         "line 1: the file has format version 2, newer than this BurnDeck reads (1)"},
        {"no version", "BurnDeck project one\n", "line 1: \"one\" is no format version"},
        {"no key", head + "Name=Ok\nholiday.mp4\n", "line 3: \"holiday.mp4\" is not a KEY=VALUE line"},
        {"no key before =", head + "=x\n", "line 2: \"=x\" is not a KEY=VALUE line"},
        {"a bad name", head + "Name=a/b\n",
         "line 2: the project name \"a/b\" may not be empty, \".\", \"..\" or contain \"/\""},
        {"a long name", head + "Name=" + std::string(32, 'n') + "\n",
         "line 2: the project name is longer than 31 bytes"},
        {"two names", head + "Name=a\nName=b\n", "line 3: Name is given twice"},
        {"a bad number", head + "DiscSize=big\n",
         "line 2: " +
             [] {
                 // The expected reason comes from SetSettingValue itself, so this case checks that
                 // the reader passes that text on behind the line number, whatever its wording.
                 std::string why;
                 SetSettingValue(nullptr, "DiscSize", "big", why);
                 return why;
             }()},
        {"a bad standard", head + "TvStandard=SECAM\n",
         "line 2: " +
             [] {
                 std::string why;
                 SetSettingValue(nullptr, "TvStandard", "SECAM", why);
                 return why;
             }()},
        {"an unknown action", head + "Action=cook\n", "line 2: there is no action \"cook\""},
        {"a label first", head + "Label=x\nTitle=a.mp4\n", "line 2: Label stands before any Title"},
        {"two labels", head + "Title=a.mp4\nLabel=x\nLabel=y\n", "line 4: the title set of line 2 has a second Label"},
        {"a setting among the title sets", head + "Title=a.mp4\nDiscSize=4482\n",
         "line 3: DiscSize must stand before the first Title"},
        {"an empty title", head + "Title=\n", "line 2: Title names no file"},
        {"a subtitle first", head + "Subtitle=a.srt\nTitle=a.mp4\n", "line 2: Subtitle stands before any Title"},
        {"an empty subtitle", head + "Title=a.mp4\nSubtitle=\n", "line 3: Subtitle names no file"},
        {"a language first", head + "Title=a.mp4\nSubtitleLang=en\nSubtitle=a.srt\n",
         "line 3: SubtitleLang stands before any Subtitle"},
        {"two languages", head + "Title=a.mp4\nSubtitle=a.srt\nSubtitleLang=en\nSubtitleLang=de\n",
         "line 5: the subtitle file of line 3 has a second SubtitleLang"},
        {"no language", head + "Title=a.mp4\nSubtitle=a.srt\nSubtitleLang=klingon\n",
         "line 4: \"klingon\" is no language a DVD can name (en, de, fra, ...)"},
        {"too many subtitles", head + "Title=a.mp4\n" + subtitles,
         "line 35: the title set of line 2 has more than the 32 subtitles a title set holds"},
        {"too many title sets", head + titles, "line 101: more than the 99 title sets a disc holds"},
        {"a zero byte", head + std::string("Name=a\0b\n", 9), "line 2: it holds a zero byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::WriteFile(file, c.text));
        ProjectFile out;
        // A marker that must survive. Several cases fail only after good lines, such as the 99
        // valid titles before the surplus one, so a reader that filled `out` while parsing would
        // be caught here.
        out.name = "Untouched";
        std::string error;
        EXPECT_FALSE(ReadProjectFile(file, out, error));
        EXPECT_EQ(error, file + ": " + c.error);
        EXPECT_EQ(out.name, "Untouched");
        EXPECT_TRUE(out.titles.empty());
    }

    // A file that is not there, and a folder.
    ProjectFile out;
    std::string error;
    EXPECT_FALSE(ReadProjectFile(dir / "gone.burndeck", out, error));
    // Failures to open the file carry the system's message and no line number, since no line was
    // read.
    EXPECT_EQ(error, dir / "gone.burndeck" + ": No such file or directory");
    ASSERT_EQ(mkdir((dir / "folder.burndeck").c_str(), 0755), 0);
    EXPECT_FALSE(ReadProjectFile(dir / "folder.burndeck", out, error));
    EXPECT_EQ(error, dir / "folder.burndeck" + ": it is not a file");
}

TEST(ProjectFile, WithoutANameTheProjectIsNamedAfterItsFile)
{
    testsupport::TempDir dir("project-file");
    const std::string file = dir / "Wedding.burndeck";
    // The last line has no line break and must still be read as a full Title line.
    ASSERT_TRUE(testsupport::WriteFile(file, "BurnDeck project 1\nTitle=/v/a.mp4"));
    ProjectFile out;
    std::string error;
    ASSERT_TRUE(ReadProjectFile(file, out, error)) << error;
    EXPECT_EQ(out.name, "Wedding");
    ASSERT_EQ(out.titles.size(), 1u);
    EXPECT_EQ(out.titles[0].path, "/v/a.mp4");
}

TEST(ProjectFile, AFailedWriteLeavesTheOldFileAsItWas)
{
    testsupport::TempDir dir("project-file");
    const std::string file = dir / "Keep.burndeck";
    ASSERT_TRUE(testsupport::WriteFile(file, "BurnDeck project 1\nName=Keep\n"));
    ProjectFile project;
    project.name = "Keep";
    // Written as it is, this path would split its Title line in two, and the second half,
    // "break.mp4", would be no KEY=VALUE line when read back.
    project.titles.push_back({dir / "line\nbreak.mp4", "", {}, {}});
    std::string error;
    EXPECT_FALSE(WriteProjectFile(file, project, error));
    EXPECT_EQ(error, file + ": a project file cannot hold a name with a line break: " + dir / "line\nbreak.mp4");
    // The refusal must come before the existing file is touched, so its old text is still
    // complete.
    EXPECT_EQ(testsupport::ReadFile(file), "BurnDeck project 1\nName=Keep\n");

    // Writing does not create missing folders; it reports the system's message for the path.
    EXPECT_FALSE(WriteProjectFile(dir / "no/such/folder/p.burndeck", ProjectFile{"P", "", {}, {}, {}}, error));
    EXPECT_EQ(error, dir / "no/such/folder/p.burndeck" + ": No such file or directory");
}

}  // namespace
