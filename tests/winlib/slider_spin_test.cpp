// Progress slider and spin button wrappers on real controls: the scale SetTicks lays out, steps
// past the last increment refused, the owner's drawing on the rendered control, and spin limits.
#include <string>

#include "pm/pmtestctl.h"
#include "winlib/application.h"
#include "winlib/controls.h"
#include "winlib_fixture.h"

namespace {

// Runs the slider and spin button wrappers against live controls in a dialog built from an
// in-memory template. The fixture creates the dialog first and then adds two owner-drawn sliders
// as its children, so that the wrappers, which know only the dialog and an id, find them. When a
// slider paints, it asks the dialog to draw each part; one bar passes this to the progress wrapper
// and the other to the plain control base, and the tests compare pixels of the result. Scale and
// limits are checked by querying the controls themselves.
constexpr USHORT DLG_GAUGES = 7400;
constexpr USHORT ID_SPIN = 7410;
constexpr USHORT ID_BAR = 7411;
constexpr USHORT ID_PLAIN_BAR = 7412;
constexpr ULONG WHITE = 0xFFFFFF;
constexpr ULONG DARK_BLUE = 0x000080;
constexpr ULONG RED = 0xFF0000;

// Both scales start with 100 increments, 3 pixels apart. The slider needs some scale to be created
// at all; SetTicks lays out the one the tests check.
const SLDCDATA kTemplateScale{sizeof(SLDCDATA), 100, 3, 100, 3};
const DlgItem kGaugeItems[] = {
    DlgSpinButton(ID_SPIN, 95, 35, 30, 12, SPBS_JUSTCENTER),
};
const DlgTemplate kTemplates[] = {
    DlgFrame(DLG_GAUGES, "Gauges", 20, 20, 250, 80, FS_DLGBORDER, FCF_TITLEBAR | FCF_DLGBORDER, wltest::TEMPLATE_FONT,
             kGaugeItems),
};
const ResourceEntry kResources[] = {
    {RT_DIALOG, DLG_GAUGES, &kTemplates[0], sizeof(DlgTemplate)},
};

// Owner of two bars that hands the bars' drawing to their wrappers, as the progress page does.
class Gauges : public CDialog {
public:
    // The wrappers are constructed before any of the controls exist, so they can hold no window
    // handle yet.
    Gauges() : CDialog(DLG_GAUGES, nullptr, 0), Spin(this, ID_SPIN), Bar(this, ID_BAR), PlainBar(this, ID_PLAIN_BAR) {}
    // The returned value tells the slider whether the part has been drawn. On FALSE it draws the
    // part itself.
    MRESULT OnDrawItem(Message& m) override
    {
        auto* item = static_cast<OWNERITEM*>(m.mp2);
        if (SHORT1FROMMP(m.mp1) == ID_BAR)
            return MRFROMLONG(Bar.DrawItem(item));
        // The qualified call bypasses the drawing of CProgressSlider, which makes this bar the
        // counterpart in which the slider does everything.
        if (SHORT1FROMMP(m.mp1) == ID_PLAIN_BAR)
            return MRFROMLONG(PlainBar.CControl::DrawItem(item));
        return DefaultHandler(m);
    }
    CSpinButton Spin;
    CProgressSlider Bar;
    CProgressSlider PlainBar;
};

class WinlibGauges : public WinlibTest {
protected:
    void SetUp() override
    {
        WinlibTest::SetUp();
        // SetUp runs for each test, but the static makes the registration happen once per process.
        // Its result is kept, so after a failure later tests stop here too.
        static bool registered = PmRegisterResources(0, kResources, 1) != FALSE;
        ASSERT_TRUE(registered);
        gauges = new Gauges;
        window = app.CreateModeless(HWND_DESKTOP, HWND_DESKTOP, gauges);
        ASSERT_NE(window, 0u);
        const ULONG style = WS_VISIBLE | SLS_READONLY | SLS_RIBBONSTRIP | SLS_OWNERDRAW;
        // The bars sit at heights 10 and 40 in the dialog. Their size, 350 by 22 pixels, is what
        // the expected scale and pixel positions below are worked out from.
        for (USHORT id : {ID_BAR, ID_PLAIN_BAR})
            ASSERT_NE(WinCreateWindow(window, WC_SLIDER, "", style, 10, id == ID_BAR ? 10 : 40, 350, 22, window,
                                      HWND_TOP, id, const_cast<SLDCDATA*>(&kTemplateScale), nullptr),
                      0u);
        // Shown only now, when the bars are in place.
        WinShowWindow(window, TRUE);
    }
    void TearDown() override
    {
        WinDestroyWindow(window);
        WinlibTest::TearDown();
    }
    // Packs what is asked for into the low word and the form of the answer into the high word.
    // Pairs come back as two shorts in one long.
    static LONG Query(CControl& slider, USHORT what, USHORT how = 0)
    {
        return LONGFROMMR(WinSendMsg(slider.Handle(), SLM_QUERYSLIDERINFO, MPFROM2SHORT(what, how), nullptr));
    }
    std::string Field()
    {
        char buffer[32] = "";
        gauges->Spin.GetText(buffer, sizeof buffer);
        return buffer;
    }
    CApplication app{"WINLIBTEST"};
    Gauges* gauges = nullptr;
    HWND window = 0;
};

TEST_F(WinlibGauges, SetTicksCentresAHundredStepsAndSetProgressRefusesTheHundredth)
{
    CProgressSlider& bar = gauges->Bar;
    // 350 / 100 gives 3 whole pixels a step, so the shaft takes 300 and the remaining 50 are split
    // into 25 on each side.
    ASSERT_TRUE(bar.SetTicks(100));
    // 350 pixels: 3 pixels a step, the 300-pixel shaft 25 pixels in and 1 above the bottom.
    LONG shaft = Query(bar, SMA_SHAFTPOSITION);
    EXPECT_EQ(SHORT1FROMMP(MPFROMLONG(shaft)), 25);
    EXPECT_EQ(SHORT2FROMMP(MPFROMLONG(shaft)), 1);
    LONG dims = Query(bar, SMA_SHAFTDIMENSIONS);
    EXPECT_EQ(SHORT1FROMMP(MPFROMLONG(dims)), 300);
    EXPECT_EQ(SHORT2FROMMP(MPFROMLONG(dims)), 20);  // the height less 2

    // Increments count from 0, so a hundred of them end at 99.
    EXPECT_TRUE(bar.SetProgress(99));
    EXPECT_FALSE(bar.SetProgress(100));
    EXPECT_EQ(Query(bar, SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), 99);
    // As a range the same position is given in pixels along the shaft: 99 * 3 = 297.
    EXPECT_EQ(Query(bar, SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), 99 * 3);
    EXPECT_FALSE(bar.SetTicks(0));
}

TEST_F(WinlibGauges, TheOwnerDrawsTheBarsStripAndShaftAndTheSliderTheRest)
{
    ASSERT_TRUE(gauges->Bar.SetTicks(100));
    ASSERT_TRUE(gauges->PlainBar.SetTicks(100));
    // Step 50 lies 150 pixels along a shaft that starts at 25, so the strip ends and the arm
    // stands at x 175.
    ASSERT_TRUE(gauges->Bar.SetProgress(50));
    ASSERT_TRUE(gauges->PlainBar.SetProgress(50));
    const std::string png = ::testing::TempDir() + "winlib_progress_bar.png";
    ASSERT_TRUE(PmTestRenderPng(gauges->Bar.Handle(), png.c_str()));

    struct Probe {
        LONG x, y;
        ULONG rgb;
    };
    // The strip spans x 25 to 175 and rows 1 to 20 of the 22-pixel control.
    const Probe probes[] = {{100, 20, WHITE},    {100, 1, WHITE},  {100, 2, DARK_BLUE}, {100, 11, DARK_BLUE},
                            {26, 19, DARK_BLUE}, {250, 11, WHITE}, {320, 11, WHITE}};
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        // Matches none of the expected colours, so a failed read can't pass for a right one.
        ULONG rgb = 0xDEAD;
        EXPECT_TRUE(PmTestPngPixel(png.c_str(), p.x, p.y, &rgb));
        EXPECT_EQ(rgb, p.rgb);
    }
    // x 10 is left of the shaft, which starts at 25.
    EXPECT_NE(Pixel(gauges->Bar.Handle(), 10, 11), WHITE);       // background: the slider's own
    EXPECT_NE(Pixel(gauges->Bar.Handle(), 175, 11), DARK_BLUE);  // the arm: the slider's own
    // An owner that draws nothing leaves every part to the slider.
    EXPECT_NE(Pixel(gauges->PlainBar.Handle(), 100, 11), DARK_BLUE);
    EXPECT_NE(Pixel(gauges->PlainBar.Handle(), 250, 11), WHITE);
}

// A failed bar keeps its length and edges and draws its band red, until it is set back.
TEST_F(WinlibGauges, AFailedBarDrawsItsBandRed)
{
    CProgressSlider& bar = gauges->Bar;
    ASSERT_TRUE(bar.SetTicks(100));
    ASSERT_TRUE(bar.SetProgress(50));
    const std::string png = ::testing::TempDir() + "winlib_failed_bar.png";
    struct Probe {
        LONG x, y;
        ULONG rgb;
    };
    // Both cases run on the same bar in this order, so the second one shows that clearing the
    // failure brings the normal colour back.
    struct Case {
        BOOL failed;
        ULONG band;
    } cases[] = {{TRUE, RED}, {FALSE, DARK_BLUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failed);
        bar.SetFailed(c.failed);
        EXPECT_EQ(bar.IsFailed(), c.failed);
        // Rendered anew for each case into the same file, so the probes see the state just set.
        ASSERT_TRUE(PmTestRenderPng(bar.Handle(), png.c_str()));
        for (const Probe& p :
             {Probe{100, 11, c.band}, Probe{26, 19, c.band}, Probe{100, 20, WHITE}, Probe{250, 11, WHITE}}) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            ULONG rgb = 0xDEAD;
            EXPECT_TRUE(PmTestPngPixel(png.c_str(), p.x, p.y, &rgb));
            EXPECT_EQ(rgb, p.rgb);
        }
    }
}

TEST_F(WinlibGauges, SpinButtonValuesStayWithinTheLimits)
{
    CSpinButton& spin = gauges->Spin;
    // The upper limit comes first, then the lower.
    ASSERT_TRUE(spin.SetLimits(16, 0));
    struct Case {
        LONG set;
        LONG value;
    };
    // Values outside 0 to 16 are moved to the nearer limit, not refused: 20 becomes 16 and -1
    // becomes 0.
    for (const Case& c : {Case{8, 8}, Case{20, 16}, Case{-1, 0}}) {
        SCOPED_TRACE(c.set);
        spin.SetValue(c.set);
        EXPECT_EQ(spin.QueryValue(), c.value);
    }
    struct Typed {
        const char* text;
        LONG value;
    };
    for (const Typed& t : {Typed{"12", 12}, Typed{"40", 16}, Typed{"fast", 16}}) {
        SCOPED_TRACE(t.text);
        // Without this the typed characters would join the text left by the previous case.
        spin.SetText("");
        ASSERT_TRUE(PmTestType(spin.Handle(), t.text));
        EXPECT_EQ(spin.QueryValue(), t.value);
        // Read after QueryValue on purpose: the field must then show the value in force, so a
        // typed "40" reads "16".
        EXPECT_EQ(Field(), std::to_string(t.value));
    }
    EXPECT_FALSE(spin.SetLimits(4, 64));  // upper below lower
    ASSERT_TRUE(spin.SetLimits(64, 4));
    // The refused call changed nothing, and 16 also lies within the new limits of 4 to 64, so the
    // value stays.
    EXPECT_EQ(spin.QueryValue(), 16);
}

}  // namespace
