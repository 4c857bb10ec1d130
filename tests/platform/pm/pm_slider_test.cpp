// Slider (scale, arm by increment, shaft, owner drawing checked on rendered pixels) and the
// numeric spin button (limits, typed values, arrows).
#include <algorithm>
#include <string>
#include <vector>

#include "pm/pmtestctl.h"
#include "pm_fixture.h"

namespace {

constexpr USHORT ID_SLIDER = 7200;
constexpr USHORT ID_SPIN = 7201;
// The colours are written as 0xRRGGBB, the form in which the pixel helpers return what was drawn.
constexpr ULONG WHITE = 0xFFFFFF;
constexpr ULONG DARK_BLUE = 0x000080;

// OwnerProc is a plain function without access to the fixture, so it reports through these
// globals. SetUp resets the first two; a test that reads g_armReports clears it itself.
std::vector<LONG> g_partsOffered;
bool g_ownerDraws = true;
std::vector<LONG> g_armReports;  // SLN_CHANGE: the arm's new increment

// Draws the strip dark blue edged in white and the shaft white; leaves the rest to the slider.
MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    // mp1 carries the control's id in its low half and the notification code in its high half.
    // After recording, the message still goes on to the default procedure below, as it is no
    // WM_DRAWITEM.
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == ID_SLIDER && SHORT2FROMMP(mp1) == SLN_CHANGE)
        g_armReports.push_back(LONGFROMMP(mp2));
    if (msg != WM_DRAWITEM || SHORT1FROMMP(mp1) != ID_SLIDER)
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    auto* item = static_cast<OWNERITEM*>(mp2);
    // The part is noted before the owner decides, so declined parts count as offered too.
    g_partsOffered.push_back(item->idItem);
    // FALSE tells the slider to draw this part itself.
    if (!g_ownerDraws)
        return MRFROMLONG(FALSE);
    const RECTL& r = item->rclItem;
    if (item->idItem == SDA_RIBBONSTRIP) {
        // GpiPolyLineDisjoint takes the points in pairs, so four points make two separate lines.
        // The top of a RECTL lies outside it, hence yTop - 1 for the highest row.
        POINTL edges[4] = {{r.xLeft, r.yTop - 1}, {r.xRight, r.yTop - 1}, {r.xLeft, r.yBottom}, {r.xRight, r.yBottom}};
        GpiSetColor(item->hps, CLR_WHITE);
        GpiPolyLineDisjoint(item->hps, 4, edges);
        // The band leaves out the two edge rows. For a strip on rows 1 to 18 the rectangle has
        // yBottom 1 and yTop 19, so the band runs from 2 up to but not including 18: rows 2 to 17
        // are blue.
        RECTL band{r.xLeft, r.yBottom + 1, r.xRight, r.yTop - 1};
        WinFillRect(item->hps, &band, CLR_DARKBLUE);
        return MRFROMLONG(TRUE);
    }
    if (item->idItem == SDA_SLIDERSHAFT) {
        WinFillRect(item->hps, &r, CLR_WHITE);
        return MRFROMLONG(TRUE);
    }
    return MRFROMLONG(FALSE);
}

// The owner window of class PmSliderOwner receives the slider's notifications and drawing requests
// in OwnerProc. Tests make their sliders with Slider(), scale them with ProgressScale() and move
// the arm with Arm().
class PmSlider : public PmTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the calls below use its hab.
        PmTest::SetUp();
        g_partsOffered.clear();
        g_ownerDraws = true;
        WinRegisterClass(hab, "PmSliderOwner", OwnerProc, 0, 0);
        owner =
            WinCreateWindow(HWND_DESKTOP, "PmSliderOwner", "", 0, 50, 50, 360, 80, 0, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(owner, 0u);
        WinShowWindow(owner, TRUE);
    }
    void TearDown() override
    {
        // Destroying the owner takes along sliders that a test left open, while the message queue
        // still exists.
        WinDestroyWindow(owner);
        PmTest::TearDown();
    }
    // The same window is parent and owner, so messages for the owner reach OwnerProc. The size of
    // 350 by 20 is what the pixel positions in the tests are worked out from. Null data leaves the
    // scale to a later ProgressScale().
    HWND Slider(ULONG style, const SLDCDATA* data)
    {
        return WinCreateWindow(owner, WC_SLIDER, "", WS_VISIBLE | style, 5, 5, 350, 20, owner, HWND_TOP, ID_SLIDER,
                               const_cast<SLDCDATA*>(data), nullptr);
    }
    // Returns the slider's own verdict: FALSE means that it refused the step.
    static BOOL Arm(HWND slider, LONG step)
    {
        return ULONGFROMMR(WinSendMsg(slider, SLM_SETSLIDERINFO,
                                      MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPFROMLONG(step)))
            ? TRUE
            : FALSE;
    }
    static LONG ArmNow(HWND slider)
    {
        return LONGFROMMR(
            WinSendMsg(slider, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), nullptr));
    }
    // The scale the progress bars use: n steps of spacing pixels, the shaft centred and one
    // pixel above the bottom, the breadth the height less 2.
    static void ProgressScale(HWND slider, USHORT n, USHORT spacing, USHORT margin)
    {
        // Both scales get the same count and spacing, so the result does not hang on which of them
        // the slider uses.
        SLDCDATA data{sizeof(SLDCDATA), n, spacing, n, spacing};
        WNDPARAMS params{};
        // Only the control data in params is marked as set; the window text is left alone.
        params.fsStatus = WPM_CTLDATA;
        params.cbCtlData = sizeof data;
        params.pCtlData = &data;
        ASSERT_TRUE(WinSendMsg(slider, WM_SETWINDOWPARAMS, &params, nullptr));
        // The margin is (350 - n * spacing) / 2 for a centred shaft: with 100 steps of 3 pixels,
        // (350 - 300) / 2 = 25.
        ASSERT_TRUE(WinSendMsg(slider, SLM_SETSLIDERINFO, MPFROMSHORT(SMA_SHAFTPOSITION), MPFROM2SHORT(margin, 1)));
        ASSERT_TRUE(WinSendMsg(slider, SLM_SETSLIDERINFO, MPFROMSHORT(SMA_SHAFTDIMENSIONS), MPFROMLONG(18)));
    }
    HWND owner = 0;
};

TEST_F(PmSlider, TheArmStopsAtTheLastIncrementAndRefusesWhatLiesBeyond)
{
    // Ten increments are numbered 0 to 9, so 9 is the last one the arm can take.
    const SLDCDATA created{sizeof(SLDCDATA), 10, 30, 10, 30};
    HWND slider = Slider(SLS_READONLY | SLS_RIBBONSTRIP, &created);
    ASSERT_NE(slider, 0u);
    EXPECT_TRUE(Arm(slider, 9));
    EXPECT_FALSE(Arm(slider, 10));  // from the control data given at creation
    EXPECT_EQ(ArmNow(slider), 9);

    ProgressScale(slider, 100, 3, 25);
    struct Case {
        LONG step;
        BOOL accepted;
        LONG armAfter;
    };
    // The cases run in order on one slider, and a refused step must leave the arm where the case
    // before put it: 100 and -1 leave it at 99, 1000 leaves it at 42.
    const Case cases[] = {{0, TRUE, 0},    {99, TRUE, 99}, {100, FALSE, 99},
                          {-1, FALSE, 99}, {42, TRUE, 42}, {1000, FALSE, 42}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(Arm(slider, c.step), c.accepted);
        EXPECT_EQ(ArmNow(slider), c.armAfter);
    }
    // Asked for a range value, the slider gives the arm's distance in pixels: increment 42 at 3
    // pixels each is 126.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(slider, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE),
                                    nullptr)),
              42 * 3);
    MRESULT shaft = WinSendMsg(slider, SLM_QUERYSLIDERINFO, MPFROMSHORT(SMA_SHAFTPOSITION), nullptr);
    EXPECT_EQ(SHORT1FROMMR(shaft), 25);
    EXPECT_EQ(SHORT2FROMMR(shaft), 1);
    MRESULT size = WinSendMsg(slider, SLM_QUERYSLIDERINFO, MPFROMSHORT(SMA_SHAFTDIMENSIONS), nullptr);
    EXPECT_EQ(SHORT1FROMMR(size), 300);  // 100 increments of 3 pixels
    EXPECT_EQ(SHORT2FROMMR(size), 18);
    // A shaft without breadth is refused.
    EXPECT_FALSE(WinSendMsg(slider, SLM_SETSLIDERINFO, MPFROMSHORT(SMA_SHAFTDIMENSIONS), MPFROMLONG(0)));
}

TEST_F(PmSlider, OwnerDrawnStripAndShaftShowTheOwnersColours)
{
    HWND slider = Slider(SLS_READONLY | SLS_RIBBONSTRIP | SLS_OWNERDRAW, nullptr);
    ASSERT_NE(slider, 0u);
    ProgressScale(slider, 100, 3, 25);
    // Fifty increments of 3 pixels are 150, so the arm stands at 25 + 150 = 175.
    ASSERT_TRUE(Arm(slider, 50));  // the strip runs from x 25 to 175, rows 1 to 18
    const std::string png = ::testing::TempDir() + "pm_slider_owner.png";
    ASSERT_TRUE(PmTestRenderPng(slider, png.c_str()));
    auto pngPixel = [&](LONG x, LONG y) {
        // The start value equals neither expected colour, so an unread pixel cannot pass for white
        // or blue.
        ULONG rgb = 0xDEAD;
        EXPECT_TRUE(PmTestPngPixel(png.c_str(), x, y, &rgb)) << x << "," << y;
        return rgb;
    };

    struct Probe {
        LONG x, y;
        ULONG rgb;
    };
    // Rows count from the bottom, as in all Presentation Manager coordinates: y 18 is the strip's
    // highest row and y 1 its lowest. The probes at y 2 and y 17 check that the edges are one
    // pixel thick.
    const Probe probes[] = {
        {100, 18, WHITE},                                                                  // the strip's top edge
        {100, 1, WHITE},                                                                   // its bottom edge
        {100, 2, DARK_BLUE}, {100, 10, DARK_BLUE}, {30, 17, DARK_BLUE}, {250, 10, WHITE},  // the shaft past the arm
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(pngPixel(p.x, p.y), p.rgb);
    }
    // The arm and the background are the slider's: it drew them after the owner declined.
    EXPECT_NE(pngPixel(175, 10), DARK_BLUE);
    // x 10 lies left of the shaft, which begins at 25, so this is background.
    EXPECT_NE(pngPixel(10, 10), WHITE);
    // Each part must have been offered at least once; order and repeats are left open.
    for (LONG part : {SDA_BACKGROUND, SDA_SLIDERSHAFT, SDA_RIBBONSTRIP, SDA_SLIDERARM})
        EXPECT_NE(std::find(g_partsOffered.begin(), g_partsOffered.end(), part), g_partsOffered.end()) << part;
}

TEST_F(PmSlider, PartsTheOwnerDeclinesOrThatAreNotOwnerDrawnAreTheSlidersOwn)
{
    struct Case {
        ULONG style;
        bool ownerDraws;
        bool offered;
    };
    // In the first case the owner is asked and declines. In the second it would paint but must not
    // be asked, as the style lacks SLS_OWNERDRAW.
    const Case cases[] = {
        {SLS_READONLY | SLS_RIBBONSTRIP | SLS_OWNERDRAW, false, true},
        {SLS_READONLY | SLS_RIBBONSTRIP, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        g_partsOffered.clear();
        g_ownerDraws = c.ownerDraws;
        HWND slider = Slider(c.style, nullptr);
        ASSERT_NE(slider, 0u);
        ProgressScale(slider, 100, 3, 25);
        ASSERT_TRUE(Arm(slider, 50));
        // x 100 lies within the strip, which ends at 175; x 250 below lies on the bare shaft.
        ULONG strip = Pixel(slider, 100, 10);
        EXPECT_NE(strip, DARK_BLUE);
        EXPECT_NE(strip, Pixel(slider, 250, 10));  // the slider's own strip differs from its shaft
        EXPECT_EQ(!g_partsOffered.empty(), c.offered);
        WinDestroyWindow(slider);
    }
}

TEST_F(PmSlider, AClickMovesTheArmOfASliderThatIsNotReadOnly)
{
    const SLDCDATA scale{sizeof(SLDCDATA), 10, 30, 10, 30};  // a 300-pixel shaft, centred from x 25
    struct Case {
        ULONG style;
        LONG arm;
        std::vector<LONG> reports;
    };
    // A click at x 175 is 150 pixels into the shaft, and 150 / 30 gives increment 5, reported
    // once. The read-only slider keeps its arm at 0 and reports nothing.
    const Case cases[] = {{SLS_RIBBONSTRIP, 5, {5}}, {SLS_RIBBONSTRIP | SLS_READONLY, 0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // Reports of the case before would otherwise be compared again.
        g_armReports.clear();
        HWND slider = Slider(c.style, &scale);
        ASSERT_NE(slider, 0u);
        ASSERT_TRUE(PmTestClick(slider));  // the middle, x 175: increment 5
        EXPECT_EQ(ArmNow(slider), c.arm);
        EXPECT_EQ(g_armReports, c.reports);
        WinDestroyWindow(slider);
    }
}

// A spin button in a plain host window. The host has the default procedure, as these tests ask the
// control for its value and do not listen to notifications.
class PmSpinButton : public PmTest {
protected:
    void SetUp() override
    {
        PmTest::SetUp();
        WinRegisterClass(hab, "PmSpinHost", WinDefWindowProc, 0, 0);
        frame = WinCreateWindow(HWND_DESKTOP, "PmSpinHost", "", 0, 40, 40, 200, 60, 0, HWND_TOP, 2, nullptr, nullptr);
        ASSERT_NE(frame, 0u);
        spin = WinCreateWindow(frame, WC_SPINBUTTON, "", WS_VISIBLE | SPBS_MASTER | SPBS_NUMERICONLY | SPBS_JUSTCENTER,
                               10, 10, 60, 22, frame, HWND_TOP, ID_SPIN, nullptr, nullptr);
        ASSERT_NE(spin, 0u);
        WinShowWindow(frame, TRUE);
    }
    void TearDown() override
    {
        // The spin button is a child of the frame and goes with it.
        WinDestroyWindow(frame);
        PmTest::TearDown();
    }
    // The value is preset to a number outside the limits used here, so a query that writes nothing
    // shows up.
    BOOL Query(LONG* value)
    {
        *value = -12345;
        // A buffer size of 0 asks for the value as a LONG rather than as text. The result says
        // whether the field held a valid value; the number is filled in either way.
        return ULONGFROMMR(WinSendMsg(spin, SPBM_QUERYVALUE, value, MPFROM2SHORT(0, SPBQ_ALWAYSUPDATE))) ? TRUE : FALSE;
    }
    std::string Field()
    {
        char buffer[32] = "";
        WinQueryWindowText(spin, sizeof buffer, buffer);
        return buffer;
    }
    void Retype(const char* text)
    {
        // Without clearing, the typed characters would join the text already in the field.
        WinSetWindowText(spin, "");
        ASSERT_TRUE(PmTestType(spin, text));
    }
    HWND frame = 0;
    HWND spin = 0;
};

TEST_F(PmSpinButton, TypedValuesAreHeldToTheLimitsWhenQueried)
{
    // The upper limit travels in mp1 and the lower one in mp2.
    ASSERT_TRUE(WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(16), MPFROMLONG(0)));
    ASSERT_TRUE(WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(8), nullptr));
    struct Case {
        const char* typed;
        BOOL valid;
        LONG value;
        const char* shown;
    };
    // The cases build on each other. "abc" yields 0 because the case before was held to 0, and
    // "x7" yields 16 from the accepted "16". The query also rewrites the field, so the text shown
    // matches the value returned.
    const Case cases[] = {
        {"12", TRUE, 12, "12"}, {"20", FALSE, 16, "16"},  // past the upper limit: the limit
        {"-3", FALSE, 0, "0"},                            // below the lower limit
        {"abc", FALSE, 0, "0"},                           // no number: the last valid value comes back
        {"16", TRUE, 16, "16"}, {"x7", FALSE, 16, "16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Retype(c.typed);
        LONG value = 0;
        EXPECT_EQ(Query(&value), c.valid);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(Field(), c.shown);
    }
}

TEST_F(PmSpinButton, LimitsAndValuesSetByTheProgramStayInRange)
{
    EXPECT_FALSE(WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(3), MPFROMLONG(4)));  // upper below lower
    ASSERT_TRUE(WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(64), MPFROMLONG(4)));
    LONG value = 0;
    EXPECT_TRUE(Query(&value));
    EXPECT_EQ(value, 4);  // the old value 0 moved to the nearest limit
    struct Case {
        LONG set;
        LONG value;
    };
    // Values out of range are moved to the nearest limit, not refused: 100 becomes 64 and -5
    // becomes 4. The query then finds a valid value.
    for (const Case& c : {Case{32, 32}, Case{100, 64}, Case{-5, 4}}) {
        SCOPED_TRACE(c.set);
        WinSendMsg(spin, SPBM_SETCURRENTVALUE, MPFROMLONG(c.set), nullptr);
        EXPECT_TRUE(Query(&value));
        EXPECT_EQ(value, c.value);
    }
    // Narrower limits move the current value too.
    ASSERT_TRUE(WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(10), MPFROMLONG(5)));
    // The last case left 4, which lies below the new lower limit of 5.
    EXPECT_TRUE(Query(&value));
    EXPECT_EQ(value, 5);
}

TEST_F(PmSpinButton, ArrowsStepWithinTheLimits)
{
    ASSERT_TRUE(WinSendMsg(spin, SPBM_SETLIMITS, MPFROMLONG(2), MPFROMLONG(0)));
    LONG value = 0;
    // Up from 0 gives 1 and 2, and a third click stays at 2; down stops at 0 in the same way. The
    // value does not wrap round at either end.
    const std::pair<BOOL, LONG> clicks[] = {{TRUE, 1}, {TRUE, 2}, {TRUE, 2}, {FALSE, 1}, {FALSE, 0}, {FALSE, 0}};
    for (const auto& [up, expected] : clicks) {
        ASSERT_TRUE(PmTestClickSpinArrow(spin, up));
        EXPECT_TRUE(Query(&value));
        EXPECT_EQ(value, expected);
    }
}

}  // namespace
