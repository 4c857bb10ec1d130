// Slider: a horizontal shaft of n increments with an arm and an optional ribbon strip from the
// start of the shaft to the arm. An owner-drawn slider offers each part to its owner through
// WM_DRAWITEM first and draws only the parts the owner declines.
#include "core.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>

#include <algorithm>

namespace pmq {
namespace {

// Draws a slider and keeps its arm on one of a fixed number of increments. Geometry is not stored:
// Spacing, Length, ShaftX and ArmX work it out from the scale, the placement and the current
// widget size, and painting, mouse tracking and the SLM_ messages all read it there, so they agree
// after a resize. The arm changes through Track, which tells the owner, or through SetSliderInfo,
// which does not. ApplyScale sets the increments at creation and again on WM_SETWINDOWPARAMS.
constexpr LONG ArmHalfWidth = 2;
// Kept free on both sides when the increments are spread over the width. A slider 200 wide with 10
// increments gets (200 - 12) / 10 = 18 per increment, a shaft 180 long and, when centred, a start
// at x 10.
constexpr LONG DefaultMargin = 6;

class SliderWidget : public QWidget {
public:
    explicit SliderWidget(QWidget* parent) : QWidget(parent) {}

    // Stays at least 1, so that increments - 1 is a valid last position for the arm.
    LONG increments = 1;
    LONG spacing = 0;          // 0: spread over the width
    LONG arm = 0;              // increment the arm stands on
    bool shaftPlaced = false;  // SMA_SHAFTPOSITION given
    LONG shaftX = 0, shaftY = 0;
    LONG breadth = 0;  // 0: a third of the height

    LONG Spacing() const
    {
        if (spacing > 0)
            return spacing;
        // At least 1 even in a very narrow widget, because Track and SetSliderInfo divide by it.
        return std::max<LONG>(1, (width() - 2 * DefaultMargin) / std::max<LONG>(1, increments));
    }
    LONG Length() const { return increments * Spacing(); }
    LONG Breadth() const { return breadth > 0 ? breadth : std::max<LONG>(4, height() / 3); }
    LONG ShaftX() const { return shaftPlaced ? shaftX : std::max<LONG>(0, (width() - Length()) / 2); }
    LONG ShaftY() const { return shaftPlaced ? shaftY : std::max<LONG>(0, (height() - Breadth()) / 2); }
    LONG ArmX() const { return ShaftX() + arm * Spacing(); }

    // Rectangles hold left, bottom, right, top, with right and top exclusive. The default case is
    // the arm: 5 wide around ArmX and up to 2 beyond the shaft on either side, cut off at the
    // widget's edges.
    RECTL Part(LONG part) const
    {
        const LONG x = ShaftX(), y = ShaftY(), b = Breadth();
        switch (part) {
        case SDA_BACKGROUND: return RECTL{0, 0, width(), height()};
        case SDA_SLIDERSHAFT: return RECTL{x, y, x + Length(), y + b};
        case SDA_RIBBONSTRIP: return RECTL{x, y, ArmX(), y + b};
        default:
            return RECTL{ArmX() - ArmHalfWidth, std::max<LONG>(0, y - 2), ArmX() + ArmHalfWidth + 1,
                         std::min<LONG>(height(), y + b + 2)};
        }
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        Wnd* w = WndOfWidget(this);
        if (!w)
            return;
        PaintScope scope(w->hwnd, this, e->rect());
        HPS hps = WinBeginPaint(w->hwnd, 0, nullptr);
        // Back to front: each part paints over the ones before it, so the arm must come last.
        const LONG order[] = {SDA_BACKGROUND, SDA_SLIDERSHAFT, SDA_RIBBONSTRIP, SDA_SLIDERARM};
        for (LONG part : order) {
            // With the arm on increment 0 the strip has no width, and the owner is not asked about
            // it either.
            if (part == SDA_RIBBONSTRIP && (!(w->style & SLS_RIBBONSTRIP) || ArmX() <= ShaftX()))
                continue;
            RECTL rect = Part(part);
            if (!OwnerDraws(w, hps, part, rect))
                DrawPart(hps, part, rect);
            w = Find(HwndOfWidget(this));  // the owner may have destroyed the slider
            if (!w)
                break;
        }
        WinEndPaint(hps);
    }
    void mousePressEvent(QMouseEvent* e) override { Track(e); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton)
            Track(e);
    }

private:
    // True when the owner answered WM_DRAWITEM with a non-null result, meaning it drew the part.
    // idItem carries the part, and the item lives only for the duration of the call.
    bool OwnerDraws(Wnd* w, HPS hps, LONG part, const RECTL& rect)
    {
        if (!(w->style & SLS_OWNERDRAW))
            return false;
        OWNERITEM item{};
        item.hwnd = w->hwnd;
        item.hps = hps;
        item.rclItem = rect;
        item.idItem = part;
        return Notify(w->owner, WM_DRAWITEM, MPFROMSHORT(w->id), &item) != nullptr;
    }

    // Each array holds two separate lines of two points: the top and left edges, then the bottom
    // and right ones. The second pair is drawn later and so owns the shared corners. Dark over
    // white makes the shaft look sunken, white over dark makes the arm look raised.
    static void Frame(HPS hps, const RECTL& r, LONG topLeft, LONG bottomRight)
    {
        POINTL light[4] = {
            {r.xLeft, r.yTop - 1}, {r.xRight - 1, r.yTop - 1}, {r.xLeft, r.yBottom}, {r.xLeft, r.yTop - 1}};
        POINTL dark[4] = {
            {r.xLeft, r.yBottom}, {r.xRight - 1, r.yBottom}, {r.xRight - 1, r.yBottom}, {r.xRight - 1, r.yTop - 1}};
        GpiSetColor(hps, topLeft);
        GpiPolyLineDisjoint(hps, 4, light);
        GpiSetColor(hps, bottomRight);
        GpiPolyLineDisjoint(hps, 4, dark);
    }

    static void DrawPart(HPS hps, LONG part, const RECTL& rect)
    {
        switch (part) {
        case SDA_BACKGROUND: WinFillRect(hps, &rect, SYSCLR_DIALOGBACKGROUND); break;
        case SDA_SLIDERSHAFT:
            WinFillRect(hps, &rect, CLR_PALEGRAY);
            Frame(hps, rect, CLR_DARKGRAY, CLR_WHITE);
            break;
        case SDA_RIBBONSTRIP: WinFillRect(hps, &rect, CLR_DARKGRAY); break;
        default:
            WinFillRect(hps, &rect, CLR_PALEGRAY);
            Frame(hps, rect, CLR_WHITE, CLR_DARKGRAY);
            break;
        }
    }

    // A slider that is not read-only puts its arm on the increment nearest the mouse.
    void Track(QMouseEvent* e)
    {
        Wnd* w = WndOfWidget(this);
        if (!w || (w->style & SLS_READONLY) || e->button() == Qt::RightButton)
            return;
        LONG x = static_cast<LONG>(e->position().x()) - ShaftX();
        // Adding half a spacing rounds to the nearest increment: with spacing 18, x 40 gives 49 /
        // 18 = 2 and x 45 gives 54 / 18 = 3. Positions off either end are held to the first or
        // last increment.
        LONG step = std::clamp<LONG>((x + Spacing() / 2) / Spacing(), 0, increments - 1);
        // Moves within one increment neither repaint nor notify, so a drag reports each change
        // once.
        if (step == arm)
            return;
        arm = step;
        update();
        // Sent after the arm is stored, so an owner that queries the position while handling it
        // gets the new one.
        Notify(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, SLN_CHANGE), MPFROMLONG(arm));
    }
};

// Null when the window has no widget or one of another kind.
SliderWidget* SliderOf(Wnd* w) { return dynamic_cast<SliderWidget*>(w->widget.data()); }

// Data that is missing or too short leaves the scale as it was.
void ApplyScale(SliderWidget* s, const void* data, ULONG size)
{
    if (!data || size < sizeof(SLDCDATA))
        return;
    const auto* d = static_cast<const SLDCDATA*>(data);
    s->increments = std::max<LONG>(1, d->usScale1Increments);
    s->spacing = d->usScale1Spacing;
    // A shorter scale pulls the arm back: arm 9 with 5 increments becomes 4.
    s->arm = std::min(s->arm, s->increments - 1);
    s->update();
}

MRESULT SetSliderInfo(SliderWidget* s, USHORT what, USHORT how, MPARAM mp2)
{
    switch (what) {
    case SMA_SLIDERARMPOSITION: {
        LONG v = LONGFROMMP(mp2);
        if (how == SMA_RANGEVALUE) {
            // A range value is a distance in pixels and must fall exactly on an increment: with
            // spacing 18, 54 becomes 3 and 50 is refused.
            if (v < 0 || v % s->Spacing() != 0)
                return MRFROMLONG(FALSE);
            v /= s->Spacing();
        }
        if (v < 0 || v >= s->increments)  // past the last increment: refused, the arm stays
            return MRFROMLONG(FALSE);
        s->arm = v;
        break;
    }
    case SMA_SHAFTPOSITION:
        s->shaftPlaced = true;
        // The cast to SHORT keeps the sign, so a shaft may start left of or below the widget's
        // origin.
        s->shaftX = static_cast<SHORT>(SHORT1FROMMP(mp2));
        s->shaftY = static_cast<SHORT>(SHORT2FROMMP(mp2));
        break;
    case SMA_SHAFTDIMENSIONS:
        if (LONGFROMMP(mp2) <= 0)
            return MRFROMLONG(FALSE);
        s->breadth = LONGFROMMP(mp2);
        break;
    default: return MRFROMLONG(FALSE);
    }
    s->update();
    return MRFROMLONG(TRUE);
}

// Reports effective values, computed defaults included. A shaft query gives length and breadth,
// although only the breadth can be set through SMA_SHAFTDIMENSIONS.
MRESULT QuerySliderInfo(SliderWidget* s, USHORT what, USHORT how)
{
    switch (what) {
    case SMA_SLIDERARMPOSITION: return MRFROMLONG(how == SMA_RANGEVALUE ? s->arm * s->Spacing() : s->arm);
    case SMA_SHAFTPOSITION: return MRFROM2SHORT(static_cast<USHORT>(s->ShaftX()), static_cast<USHORT>(s->ShaftY()));
    case SMA_SHAFTDIMENSIONS: return MRFROM2SHORT(static_cast<USHORT>(s->Length()), static_cast<USHORT>(s->Breadth()));
    default: return nullptr;
    }
}

}  // namespace

QWidget* CreateSlider(Wnd*, QWidget* parent, const void* ctlData)
{
    auto* s = new SliderWidget(parent);
    // At creation the size comes from the data's own cbSize field. Without data the slider keeps
    // its defaults, a single increment.
    ApplyScale(s, ctlData, ctlData ? static_cast<const SLDCDATA*>(ctlData)->cbSize : 0);
    return s;
}

MRESULT SliderProc(Wnd* w, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    SliderWidget* s = SliderOf(w);
    if (!s)
        return nullptr;
    switch (msg) {
    case WM_SETWINDOWPARAMS: {
        const auto* p = static_cast<const WNDPARAMS*>(mp1);
        if (!p || !(p->fsStatus & WPM_CTLDATA))
            return MRFROMLONG(FALSE);
        // ApplyScale ignores unusable data silently, so the check is made here to let the caller
        // see FALSE.
        if (!p->pCtlData || p->cbCtlData < sizeof(SLDCDATA))
            return MRFROMLONG(FALSE);
        ApplyScale(s, p->pCtlData, p->cbCtlData);
        return MRFROMLONG(TRUE);
    }
    case SLM_SETSLIDERINFO: return SetSliderInfo(s, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1), mp2);
    case SLM_QUERYSLIDERINFO: return QuerySliderInfo(s, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
    default: return nullptr;
    }
}

}  // namespace pmq
