// The menu's own picture and music: how long the music makes a page, and the picture drawn to
// cover the page, darker under its texts, as the real ffmpeg draws the preview.
#include "jobs/menu_media.h"
#include "jobs/menu_preview.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

std::unique_ptr<ProjectRecord> NewRecord()
{
    auto record = std::make_unique<ProjectRecord>();
    ResetProjectRecord(*record);
    CopyField(record->Convert, "ffmpeg");
    CopyField(record->Probe, "ffprobe");
    CopyField(record->TvStandard, "PAL");
    CopyField(record->FolderName, "Garden");
    return record;
}

TEST(MenuMedia, TheMusicSetsAPagesLengthFromOneSecondToAMinute)
{
    if (!OnPath("ffmpeg") || !OnPath("ffprobe"))
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed";
    TempDir dir("menu-music");
    struct Case {
        const char* what;
        std::string file;    // made with ffmpeg from `source`, or written as it is
        const char* source;  // nullptr: `file` is a text
        const char* probe;
        double seconds;  // 0: refused
        const char* error;
    } cases[] = {
        {"three seconds", dir / "three.mp3", "sine=frequency=440:duration=3", "ffprobe", 3.0, ""},
        {"longer than a minute: cut", dir / "long.ogg", "sine=frequency=330:duration=70", "ffprobe", 60.0, ""},
        {"shorter than a second: looped", dir / "short.wav", "sine=frequency=550:duration=0.3", "ffprobe", 1.0, ""},
        {"no prober: the longest", dir / "three.mp3", nullptr, "", 60.0, ""},
        {"no audio", dir / "notes.txt", nullptr, "ffprobe", 0, "Invalid data"},
        {"not there", dir / "missing.mp3", nullptr, "ffprobe", 0, "No such file or directory"},
        {"a folder", dir.Path(), nullptr, "ffprobe", 0, "it is not a file"},
        {"a picture", dir / "picture.png", "color=c=red:s=16x16:d=0.04", "ffprobe", 0, "it holds no audio"},
    };
    WriteFile(dir / "notes.txt", "not music\n");
    for (const Case& c : cases) {
        if (c.source != nullptr) {
            ASSERT_TRUE(
                Shell("ffmpeg -nostdin -loglevel error -y -f lavfi -i " + std::string(c.source) + " '" + c.file + "'"));
        }
        auto record = NewRecord();
        CopyField(record->Probe, c.probe);
        CopyField(record->MenuMusic, c.file.c_str());
        double seconds = -1;
        std::string error;
        const bool ok = MenuSeconds(*record, &seconds, &error);
        EXPECT_EQ(ok, c.seconds > 0) << c.what << ": " << error;
        if (c.seconds > 0) {
            EXPECT_NEAR(seconds, c.seconds, 0.1) << c.what;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        }
    }
    // Without music a page is the still of a second it always was.
    double seconds = -1;
    std::string error;
    EXPECT_TRUE(MenuSeconds(*NewRecord(), &seconds, &error));
    EXPECT_EQ(seconds, 1.0);
}

// The preview's picture as RGB bytes.
struct Rgb {
    unsigned width = 0, height = 0;
    std::string bytes;
    unsigned Channel(unsigned x, unsigned y, unsigned c) const
    {
        return static_cast<unsigned char>(bytes[(static_cast<std::size_t>(y) * width + x) * 3 + c]);
    }
};

bool ReadPicture(const std::string& png, unsigned width, unsigned height, Rgb& out)
{
    const std::string raw = png + ".rgb";
    if (!Shell("ffmpeg -nostdin -loglevel error -y -i '" + png + "' -f rawvideo -pix_fmt rgb24 '" + raw + "'"))
        return false;
    out.bytes = ReadFile(raw);
    out.width = width;
    out.height = height;
    return out.bytes.size() == static_cast<std::size_t>(width) * height * 3;
}

TEST(MenuMedia, ABackgroundPictureCoversThePageAndDarkensUnderItsTexts)
{
    if (!OnPath("ffmpeg") || MenuFontFile().empty())
        GTEST_SKIP() << "ffmpeg or the DejaVu fonts are not installed";
    TempDir dir("menu-background");
    // Red in its left quarter, green in the rest: covering the 4:3 page from this 4:1 picture
    // takes its middle, all green; fitting or stretching it would show black bars or red.
    const std::string picture = dir / "wide picture.png";
    ASSERT_TRUE(Shell("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=red:s=100x100 -f lavfi -i "
                      "color=c=0x00FF00:s=300x100 -filter_complex hstack -frames:v 1 '" +
                      picture + "'"));
    const std::string clip = dir / "clip.mpg";
    ASSERT_TRUE(Shell("ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25 -t 1 -target "
                      "pal-dvd -aspect 4:3 '" +
                      clip + "'"));
    auto record = NewRecord();
    record->TitleCount = 2;
    for (int i = 0; i < 2; ++i)
        CopyField(record->TitlePath[i], clip.c_str());
    CopyField(record->MenuTitle, "Summer 2026 Garden Party");

    std::vector<std::string> files;
    std::string error;
    ASSERT_TRUE(DrawMenuPreview(*record, dir.Path(), "plain", &files, &error)) << error;
    Rgb plain;
    ASSERT_TRUE(ReadPicture(files[0], 768, 576, plain));
    // Without a picture the page is as it always was: dark blue.
    EXPECT_NEAR(plain.Channel(4, 4, 2), 0x3D, 3);

    CopyField(record->MenuBackground, picture.c_str());
    ASSERT_TRUE(DrawMenuPreview(*record, dir.Path(), "picture", &files, &error)) << error;
    ASSERT_EQ(files, std::vector<std::string>{dir / "picture-menu1.png"});
    Rgb page;
    ASSERT_TRUE(ReadPicture(files[0], 768, 576, page));
    for (auto [x, y] : {std::pair{4u, 4u}, std::pair{763u, 4u}, std::pair{4u, 571u}, std::pair{763u, 571u}}) {
        EXPECT_GT(page.Channel(x, y, 1), 200u) << x << "," << y << " green";
        EXPECT_LT(page.Channel(x, y, 0), 60u) << x << "," << y << " not red";
    }
    // Beside the heading's first letter, inside its band, the green is darker than beside the band.
    const MenuLayout layout = LayOutProjectMenu(*record);
    const TextMeasure measure(MenuFontFile());
    const MenuTextLine heading = PageTextLines(layout, layout.pages[0], measure, "Summer 2026 Garden Party", {})[0];
    const unsigned y = heading.y + heading.size / 2;
    const unsigned inBand = heading.centreX - heading.width / 2 - 2;
    EXPECT_LT(page.Channel(inBand, y, 1), 150u) << "in the band";
    EXPECT_GT(page.Channel(10, y, 1), 200u) << "beside it";

    // A picture that is not there is named before ffmpeg runs.
    CopyField(record->MenuBackground, (dir / "gone.png").c_str());
    EXPECT_FALSE(DrawMenuPreview(*record, dir.Path(), "gone", &files, &error));
    EXPECT_EQ(error, "the menu background " + (dir / "gone.png") + " cannot be read: No such file or directory");
}

}  // namespace
