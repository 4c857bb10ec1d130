// What the library paints: a plain window's background and the progress slider's strip and
// shaft, checked on the pixels of the rendered window.
#include "winlib/application.h"
#include "winlib/controls.h"
#include "winlib_fixture.h"

namespace {

constexpr ULONG WHITE = 0xFFFFFF;
constexpr ULONG DARK_BLUE = 0x000080;

// Paints like a slider asking its owner to draw parts: each part's rectangle goes through
// CProgressSlider::DrawItem on the window's own presentation space.
struct PartRequest {
    LONG part;
    RECTL rect;
};
const PartRequest kParts[] = {
    {static_cast<LONG>(SDA_RIBBONSTRIP), {0, 4, 30, 14}},
    {static_cast<LONG>(SDA_SLIDERSHAFT), {40, 4, 80, 14}},
    {4, {0, 16, 80, 20}},  // the arm: left to the slider
};
BOOL g_drawn[3] = {};

MRESULT CanvasProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg != WM_PAINT)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    RECTL update{};
    HPS hps = WinBeginPaint(hwnd, 0, &update);
    CProgressSlider slider(nullptr, 0);
    for (int i = 0; i < 3; ++i) {
        OWNERITEM item{};
        item.hwnd = hwnd;
        item.hps = hps;
        item.rclItem = kParts[i].rect;
        item.idItem = kParts[i].part;
        g_drawn[i] = slider.DrawItem(&item);
    }
    WinEndPaint(hps);
    return nullptr;
}

class Plain : public CWindow {
public:
    Plain() : CWindow(5, 0, nullptr) {}
};

class WinlibPaint : public WinlibTest {
protected:
    void SetUp() override
    {
        WinlibTest::SetUp();
        frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, 0, wltest::DLG_BOOK, nullptr);
        ASSERT_NE(frame, 0u);
        WinSetWindowPos(frame, 0, 0, 0, 0, 0, SWP_SHOW);
    }
    HWND frame = 0;
};

TEST_F(WinlibPaint, ProgressStripIsDarkBlueEdgedInWhiteAndTheShaftWhite)
{
    ASSERT_TRUE(WinRegisterClass(hab, "WinlibCanvas", CanvasProc, 0, 0));
    HWND canvas =
        WinCreateWindow(frame, "WinlibCanvas", "", WS_VISIBLE, 2, 2, 80, 20, frame, HWND_TOP, 60, nullptr, nullptr);
    ASSERT_NE(canvas, 0u);
    ULONG background = Pixel(canvas, 35, 2);  // nothing draws there
    ASSERT_NE(background, WHITE);
    ASSERT_NE(background, DARK_BLUE);

    struct Probe {
        LONG x, y;
        ULONG rgb;
    };
    const Probe probes[] = {
        {10, 13, WHITE},                                                                      // top edge of the strip
        {10, 4, WHITE},                                                                       // bottom edge
        {10, 5, DARK_BLUE},  {10, 9, DARK_BLUE},   {10, 12, DARK_BLUE}, {10, 2, background},  // below the strip
        {60, 9, WHITE},                                                                       // shaft
        {60, 2, background}, {10, 18, background},  // the arm's part: not drawn by the owner
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(Pixel(canvas, p.x, p.y), p.rgb);
    }
    EXPECT_TRUE(g_drawn[0]);
    EXPECT_TRUE(g_drawn[1]);
    EXPECT_FALSE(g_drawn[2]);
}

TEST_F(WinlibPaint, PlainWindowPaintsItsBackgroundInTheWindowColour)
{
    Plain probe;
    WindowClassInfo info{};
    probe.GetClassInfo(info);
    ASSERT_TRUE(WinRegisterClass(hab, info.className, info.procedure, 0, info.windowWords));
    CreateParams record{sizeof(CreateParams), new Plain};
    HWND bound =
        WinCreateWindow(frame, info.className, "", WS_VISIBLE, 2, 2, 30, 20, frame, HWND_TOP, 61, &record, nullptr);
    // A window of the same class without an object leaves its background alone.
    HWND unbound =
        WinCreateWindow(frame, info.className, "", WS_VISIBLE, 40, 2, 30, 20, frame, HWND_TOP, 62, nullptr, nullptr);
    ASSERT_NE(bound, 0u);
    ASSERT_NE(unbound, 0u);
    EXPECT_EQ(Pixel(bound, 5, 5), WHITE);
    EXPECT_EQ(Pixel(bound, 25, 15), WHITE);
    EXPECT_NE(Pixel(unbound, 5, 5), WHITE);
}

}  // namespace
