// Presentation parameters (fonts, background colours), font name mapping and the presentation
// space calls that measure text and list fonts.
#include "core.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pmq {
namespace {

// Installed families that stand in for a font name, best first.
struct FontMapping {
    // Compared without regard to case with the face name the caller passes to MappedFamily.
    const char* pmFace;
    // Lists shorter than five are padded with nullptr, and MappedFamily skips those entries, so a
    // longer list needs a larger array.
    const char* families[5];
};
const FontMapping kFontMappings[] = {
    {"WarpSans", {"WarpSans", "DejaVu Sans", "Liberation Sans", "Noto Sans", nullptr}},
    {"Helv", {"Helvetica", "Nimbus Sans", "Liberation Sans", "DejaVu Sans", nullptr}},
    {"Helvetica", {"Helvetica", "Nimbus Sans", "Liberation Sans", "DejaVu Sans", nullptr}},
    {"System Proportional", {"DejaVu Sans", "Liberation Sans", "Noto Sans", nullptr, nullptr}},
    {"Tms Rmn", {"Times", "Nimbus Roman", "Liberation Serif", "DejaVu Serif", nullptr}},
    {"Courier", {"Courier", "Nimbus Mono PS", "Liberation Mono", "DejaVu Sans Mono", nullptr}},
    {"System VIO", {"DejaVu Sans Mono", "Liberation Mono", nullptr, nullptr, nullptr}},
    {"System Monospaced", {"DejaVu Sans Mono", "Liberation Mono", nullptr, nullptr, nullptr}},
};

// The family list is read again on each call and matched without regard to case, so a family
// counts as installed whatever its capitalisation.
bool Installed(const QString& family) { return QFontDatabase::families().contains(family, Qt::CaseInsensitive); }

// State behind one HPS handle. The painter makes it move-only, and erasing the map entry destroys
// the painter, which ends its painting on the widget.
struct PresSpace {
    HWND hwnd = 0;
    QFont font;
    std::unique_ptr<QPainter> painter;  // set for a space of WinBeginPaint during a paint event
    // Needed to flip y in ToQt and WinFillRect. It stays 0 in a space of WinGetPS, which has no
    // painter and so never reaches the flip.
    LONG height = 0;
    LONG color = CLR_NEUTRAL;
    POINTL position{0, 0};
};
std::map<HPS, PresSpace>& Spaces()
{
    // Allocated once and never deleted, so no fonts or painters are torn down during static
    // destruction at exit. Map nodes do not move, so a pointer from Space() holds until its own
    // handle is erased.
    static auto* spaces = new std::map<HPS, PresSpace>;
    return *spaces;
}
// Shared by WinGetPS and WinBeginPaint, whose handles are keys of the same map. It only counts up,
// so a released handle is not handed out again at once, and 0 is left to mean failure.
HPS nextSpace = 0x40000;

struct PaintState {
    HWND hwnd = 0;
    QWidget* widget = nullptr;
    QRect update;
};
// A stack, since one paint can start inside another. PaintScope pushes and pops, and WinBeginPaint
// looks only at the innermost entry.
std::vector<PaintState>& Painting()
{
    static auto* stack = new std::vector<PaintState>;
    return *stack;
}

PresSpace* Space(HPS hps)
{
    auto it = Spaces().find(hps);
    return it == Spaces().end() ? nullptr : &it->second;
}

// Our y runs upwards from the bottom edge.
QPoint ToQt(const PresSpace& ps, const POINTL& p) { return QPoint(p.x, ps.height - 1 - p.y); }

void DrawLine(PresSpace& ps, const POINTL& from, const POINTL& to)
{
    // Without a painter nothing is drawn, yet GpiLine and GpiPolyLineDisjoint still move the
    // current position and report success.
    if (!ps.painter)
        return;
    // The pen is built anew for each line, so a colour set by GpiSetColor applies from the next
    // line on. GpiSetColor refuses unknown indexes, so the colour here is a valid one.
    ps.painter->setPen(QPen(ColorFromIndex(ps.color), 1));
    ps.painter->drawLine(ToQt(ps, from), ToQt(ps, to));
}

void ApplyFontToWidget(Wnd* w, const QFont& font)
{
    if (!w->widget)
        return;
    w->widget->setFont(font);
    // Qt does not by default pass a widget's font on to children that are windows, as popup menus
    // are, so each submenu in the entries is given the font itself.
    if (w->kind == Kind::Menu)
        for (MenuEntry& e : w->menuEntries)
            if (e.submenu)
                e.submenu->setFont(font);
}

}  // namespace

// Returns an installed family or an empty string. For "Helv" on a system that has neither
// Helvetica nor Nimbus Sans but has Liberation Sans, the result is "Liberation Sans".
QString MappedFamily(const QString& pmFace)
{
    for (const FontMapping& m : kFontMappings) {
        if (pmFace.compare(QLatin1String(m.pmFace), Qt::CaseInsensitive) != 0)
            continue;
        for (const char* family : m.families)
            if (family && Installed(QLatin1String(family)))
                return QLatin1String(family);
        // A name found in the table ends the search here even when none of its families is
        // installed. The empty result leaves the fallback to the caller.
        return QString();
    }
    return Installed(pmFace) ? pmFace : QString();
}

// Reads "points.face" with optional style suffixes. "10.Helv Bold Italic" gives 10 points, then
// loses " Italic" and " Bold" in turn, leaving "Helv" to be mapped. On failure *font is left
// untouched.
bool ParseFontSpec(const char* spec, QFont* font)
{
    if (!spec)
        return false;
    // The first dot separates size from face, so later dots belong to the face name. A spec with
    // no dot, or with nothing before it, is refused.
    const char* dot = std::strchr(spec, '.');
    if (!dot || dot == spec)
        return false;
    // atoi stops at the dot, so the face needs no cutting off first. Text that is not a number
    // yields 0 and is refused below.
    int points = std::atoi(spec);
    if (points <= 0)
        return false;
    QString face = QString::fromUtf8(dot + 1).trimmed();
    bool bold = false, italic = false;
    // Each pass strips one suffix from the end, so the styles may come in either order. They must
    // go before the mapping, which compares whole names.
    for (;;) {
        if (face.endsWith(QLatin1String(" Bold"), Qt::CaseInsensitive)) {
            bold = true;
            face.chop(5);
        } else if (face.endsWith(QLatin1String(" Italic"), Qt::CaseInsensitive)) {
            italic = true;
            face.chop(7);
        } else {
            break;
        }
    }
    QString family = MappedFamily(face);
    // An unknown face is not an error: the system's general font takes its place, and the size and
    // styles asked for are kept.
    if (family.isEmpty())
        family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    *font = QFont(family, points);
    font->setBold(bold);
    font->setItalic(italic);
    return true;
}

// An unknown index gives an invalid QColor. ApplyBackground, WinSetPresParam, WinFillRect and
// GpiSetColor rely on that to refuse it, so the default must stay invalid.
QColor ColorFromIndex(LONG index)
{
    switch (index) {
    case CLR_WHITE:
    case CLR_BACKGROUND:
    case SYSCLR_WINDOW: return QColor(0xFF, 0xFF, 0xFF);
    case CLR_BLACK:
    case CLR_NEUTRAL:
    case SYSCLR_WINDOWTEXT: return QColor(0, 0, 0);
    case CLR_BLUE: return QColor(0, 0, 0xFF);
    case CLR_RED: return QColor(0xFF, 0, 0);
    case CLR_PINK: return QColor(0xFF, 0, 0xFF);
    case CLR_GREEN: return QColor(0, 0xFF, 0);
    case CLR_CYAN: return QColor(0, 0xFF, 0xFF);
    case CLR_YELLOW: return QColor(0xFF, 0xFF, 0);
    case CLR_DARKGRAY: return QColor(0x80, 0x80, 0x80);
    case CLR_DARKBLUE: return QColor(0, 0, 0x80);
    case CLR_DARKRED: return QColor(0x80, 0, 0);
    case CLR_DARKPINK: return QColor(0x80, 0, 0x80);
    case CLR_DARKGREEN: return QColor(0, 0x80, 0);
    case CLR_DARKCYAN: return QColor(0, 0x80, 0x80);
    case CLR_BROWN: return QColor(0x80, 0x80, 0);
    case CLR_PALEGRAY:
    case SYSCLR_DIALOGBACKGROUND: return QColor(0xCC, 0xCC, 0xCC);
    default: return QColor();
    }
}

// Same effect as setting PP_FONTNAMESIZE through WinSetPresParam, but it sends no
// WM_PRESPARAMCHANGED and silently ignores a spec that cannot be parsed.
void ApplyFont(Wnd* w, const char* spec)
{
    QFont font;
    if (!ParseFontSpec(spec, &font))
        return;
    w->fontSpec = spec;
    ApplyFontToWidget(w, font);
}

// Templates are laid out for a narrow face whose average character width is well above the
// advance of its ordinary letters: a text field holds about 2.6 dialog units a character. A
// font's own average width (xAvgCharWidth) averages every glyph of a large Unicode font and falls
// below even its letters, so the base is taken from the letters themselves, scaled by 5/4 so that
// a text that filled its field in the template's face fits in the face that stands in for it.
void DialogUnitBase(const QFont& font, LONG* cxChar, LONG* cyChar)
{
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    QFontMetricsF metrics(font);
    // The mean over the 52 letters. A total advance of 364 gives 7.0, which scaled by 5/4 is 8.75
    // and rounds to 9. The lower bound of 1 keeps both results usable as divisors.
    double letterAdvance = metrics.horizontalAdvance(letters) / static_cast<double>(letters.size());
    *cxChar = std::max<LONG>(1, static_cast<LONG>(std::lround(letterAdvance * 5.0 / 4.0)));
    *cyChar = std::max<LONG>(1, static_cast<LONG>(std::lround(metrics.height())));
}

void ApplyBackground(Wnd* w, LONG index)
{
    QColor color = ColorFromIndex(index);
    if (!color.isValid())
        return;
    // Stored before the widget check, so a window without a widget still reports the colour
    // through WinQueryPresParam.
    w->bgIndex = index;
    if (!w->widget)
        return;
    QPalette palette = w->widget->palette();
    // Qt paints the inside of text fields and lists with the Base role. The other kinds use
    // Window, which a plain child widget shows only when auto-fill is on.
    if (w->kind == Kind::Entry || w->kind == Kind::Mle || w->kind == Kind::ListBox) {
        palette.setColor(QPalette::Base, color);
    } else {
        palette.setColor(QPalette::Window, color);
        w->widget->setAutoFillBackground(true);
    }
    w->widget->setPalette(palette);
}

}  // namespace pmq

using namespace pmq;

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG size, const void* value)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        Wnd* w = Find(hwnd);
        if (!w || !value)
            return FALSE;
        if (id == PP_FONTNAMESIZE) {
            // The value need not be terminated: reading stops at the first zero byte or after size
            // bytes, whichever comes first.
            std::string spec(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), size));
            QFont font;
            // Parsing comes before storing, so a bad spec leaves the window's font and fontSpec as
            // they were.
            if (!ParseFontSpec(spec.c_str(), &font))
                return FALSE;
            w->fontSpec = spec;
            ApplyFontToWidget(w, font);
        } else if (id == PP_BACKGROUNDCOLORINDEX) {
            if (size < sizeof(LONG))
                return FALSE;
            LONG index = 0;
            std::memcpy(&index, value, sizeof index);
            // Checked here because ApplyBackground returns nothing, and an unknown index must
            // yield FALSE without a notification.
            if (!ColorFromIndex(index).isValid())
                return FALSE;
            ApplyBackground(w, index);
        } else {
            return FALSE;
        }
        // Reached only after a value was stored, so a handler that queries the parameter already
        // sees the new one.
        Notify(hwnd, WM_PRESPARAMCHANGED, MPFROMULONG(id), nullptr);
        return TRUE;
    });
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* foundId, ULONG size, void* value, ULONG options)
{
    return OnGui<ULONG>(0, [&]() -> ULONG {
        // Walks from the window up through its parents. At each level id1 is tried before id2, so
        // an id2 set on the window itself wins over an id1 set on its parent.
        for (Wnd* w = Find(hwnd); w; w = Find(w->parent)) {
            for (ULONG id : {id1, id2}) {
                if (id == PP_FONTNAMESIZE && !w->fontSpec.empty()) {
                    LONG copied = 0;
                    CopyOut(w->fontSpec, static_cast<LONG>(size), static_cast<char*>(value), &copied);
                    if (foundId)
                        *foundId = id;
                    // The result counts one byte more than the copied text, for the terminator.
                    return copied > 0 ? static_cast<ULONG>(copied + 1) : 0;
                }
                if (id == PP_BACKGROUNDCOLORINDEX && w->bgIndex != NoColor && size >= sizeof(LONG)) {
                    std::memcpy(value, &w->bgIndex, sizeof(LONG));
                    if (foundId)
                        *foundId = id;
                    return sizeof(LONG);
                }
            }
            // Tested after the window's own values, so QPF_NOINHERIT limits the search to the
            // first window.
            if (options & QPF_NOINHERIT)
                break;
        }
        return 0;
    });
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        Wnd* w = Find(hwnd);
        if (!w)
            return FALSE;
        if (id == PP_FONTNAMESIZE && !w->fontSpec.empty()) {
            w->fontSpec.clear();
            if (w->widget)
                w->widget->setFont(QFont());
            return TRUE;
        }
        if (id == PP_BACKGROUNDCOLORINDEX && w->bgIndex != NoColor) {
            w->bgIndex = NoColor;
            if (w->widget)
                w->widget->setPalette(QPalette());
            return TRUE;
        }
        return FALSE;
    });
}

// Gives a space for measuring and font queries. It has no painter, so drawing calls on it succeed
// without showing anything. The desktop gets the default font, and an unknown window gets 0.
HPS WinGetPS(HWND hwnd)
{
    return OnGui<HPS>(0, [&]() -> HPS {
        QFont font;
        if (hwnd != HWND_DESKTOP) {
            Wnd* w = Find(hwnd);
            if (!w)
                return 0;
            if (w->widget)
                font = w->widget->font();
        }
        HPS h = nextSpace++;
        PresSpace& ps = Spaces()[h];
        ps.hwnd = hwnd;
        ps.font = font;
        return h;
    });
}

BOOL WinReleasePS(HPS hps)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL { return Spaces().erase(hps) ? TRUE : FALSE; });
}

BOOL GpiQueryTextBox(HPS hps, LONG count, const char* text, LONG points, POINTL* result)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        auto it = Spaces().find(hps);
        if (it == Spaces().end() || !text || !result || points <= 0 || count < 0)
            return FALSE;
        QFontMetrics m(it->second.font);
        LONG width = m.horizontalAdvance(QString::fromUtf8(text, count));
        // With width 40, ascent 12 and descent 3 the box is (0,12), (0,-3), (40,12), (40,-3),
        // (40,0). The last is where following text would start.
        LONG ascent = m.ascent(), descent = m.descent();
        // Relative to the start point on the base line.
        const POINTL box[TXTBOX_COUNT] = {{0, ascent}, {0, -descent}, {width, ascent}, {width, -descent}, {width, 0}};
        // A caller asking for fewer points gets the first ones in this order, and entries past
        // TXTBOX_COUNT are left untouched.
        for (LONG i = 0; i < points && i < TXTBOX_COUNT; ++i)
            result[i] = box[i];
        return TRUE;
    });
}

LONG GpiQueryFonts(HPS hps, ULONG options, const char* faceName, LONG* count, LONG metricsSize, FONTMETRICS* metrics)
{
    return OnGui<LONG>(GPI_ERROR, [&]() -> LONG {
        if (!Spaces().count(hps) || !count || !(options & (QF_PUBLIC | QF_PRIVATE)))
            return GPI_ERROR;
        if (!(options & QF_PUBLIC)) {
            *count = 0;
            return 0;
        }
        // The fonts the mapping can provide for this name: the styles of the family it maps to.
        QString family = MappedFamily(QString::fromUtf8(faceName ? faceName : ""));
        QStringList styles = family.isEmpty() ? QStringList() : QFontDatabase::styles(family);
        LONG available = static_cast<LONG>(styles.size());
        // *count is the room on entry and the number filled on return. With 4 styles and room for
        // 3, three are filled and the result is 1. With no room or no metrics buffer, the result
        // is the full number available.
        LONG wanted = *count;
        LONG returned = 0;
        if (metrics && metricsSize >= static_cast<LONG>(sizeof(FONTMETRICS))) {
            for (LONG i = 0; i < available && i < wanted; ++i) {
                QFont f = QFontDatabase::font(family, styles[static_cast<int>(i)], 10);
                QFontMetrics fm(f);
                FONTMETRICS& out = metrics[i];
                // Zeroing first matters for the names: strncpy writes at most FACESIZE - 1 bytes,
                // so the last byte stays the terminator.
                out = FONTMETRICS{};
                std::strncpy(out.szFamilyname, family.toUtf8().constData(), FACESIZE - 1);
                std::strncpy(out.szFacename, faceName ? faceName : "", FACESIZE - 1);
                out.lMaxAscender = fm.ascent();
                out.lMaxDescender = fm.descent();
                out.lAveCharWidth = fm.averageCharWidth();
                out.lMaxCharInc = fm.maxWidth();
                out.lEmHeight = fm.height();
                out.usWeightClass = static_cast<USHORT>(f.weight());
                out.sNominalPointSize = 100;
                ++returned;
            }
        }
        *count = returned;
        // The result is the number of fonts that were not returned.
        return available - returned;
    });
}

pmq::PaintScope::PaintScope(HWND hwnd, QWidget* widget, const QRect& update)
{
    // Lets WinBeginPaint, called while this scope lives, find the widget being painted and its
    // update area. Scopes must end in reverse order, since the destructor simply pops the last
    // entry.
    Painting().push_back(PaintState{hwnd, widget, update});
}

pmq::PaintScope::~PaintScope() { Painting().pop_back(); }

HPS WinBeginPaint(HWND hwnd, HPS, RECTL* updateRect)
{
    return OnGui<HPS>(0, [&]() -> HPS {
        Wnd* w = Find(hwnd);
        if (!w)
            return 0;
        HPS h = nextSpace++;
        PresSpace& ps = Spaces()[h];
        ps.hwnd = hwnd;
        ps.height = w->widget ? w->widget->height() : w->cy;
        if (w->widget)
            ps.font = w->widget->font();
        RECTL rect{0, 0, 0, 0};
        // A painter is made only when the innermost paint in progress is for this very window.
        // Otherwise the space still works as a handle, but draws nothing and reports an empty
        // rectangle.
        if (!Painting().empty() && Painting().back().hwnd == hwnd && Painting().back().widget) {
            const PaintState& paint = Painting().back();
            ps.painter = std::make_unique<QPainter>(paint.widget);
            ps.painter->setFont(ps.font);
            const QRect& u = paint.update;
            // Turns Qt's inclusive edges into a rectangle whose right and top are exclusive. At
            // height 100, rows 10 to 19 become yBottom 80 and yTop 90.
            rect = RECTL{u.left(), ps.height - 1 - u.bottom(), u.right() + 1, ps.height - u.top()};
        }
        if (updateRect)
            *updateRect = rect;
        return h;
    });
}

BOOL WinEndPaint(HPS hps)
{
    // Erasing the space destroys its painter. This has to happen before the widget's paint event
    // returns, because a QPainter must not outlive it.
    return OnGui<BOOL>(FALSE, [&]() -> BOOL { return Spaces().erase(hps) ? TRUE : FALSE; });
}

BOOL WinFillRect(HPS hps, const RECTL* rect, LONG color)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        PresSpace* ps = Space(hps);
        QColor c = ColorFromIndex(color);
        if (!ps || !rect || !c.isValid())
            return FALSE;
        // An empty or inverted rectangle, or a space without a painter, fills nothing and still
        // succeeds. At height 100, yBottom 80 and yTop 90 fill ten rows from Qt row 10, the
        // reverse of the conversion in WinBeginPaint.
        if (ps->painter && rect->xRight > rect->xLeft && rect->yTop > rect->yBottom)
            ps->painter->fillRect(
                QRect(rect->xLeft, ps->height - rect->yTop, rect->xRight - rect->xLeft, rect->yTop - rect->yBottom), c);
        return TRUE;
    });
}

BOOL GpiSetColor(HPS hps, LONG color)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        PresSpace* ps = Space(hps);
        if (!ps || !ColorFromIndex(color).isValid())
            return FALSE;
        ps->color = color;
        return TRUE;
    });
}

LONG GpiQueryColor(HPS hps)
{
    return OnGui<LONG>(GPI_ERROR, [&]() -> LONG {
        PresSpace* ps = Space(hps);
        return ps ? ps->color : GPI_ERROR;
    });
}

BOOL GpiMove(HPS hps, const POINTL* point)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        PresSpace* ps = Space(hps);
        if (!ps || !point)
            return FALSE;
        // Only stores the start point for the next GpiLine. It is kept in bottom-up coordinates
        // and flipped when drawn.
        ps->position = *point;
        return TRUE;
    });
}

LONG GpiLine(HPS hps, const POINTL* point)
{
    return OnGui<LONG>(GPI_ERROR, [&]() -> LONG {
        PresSpace* ps = Space(hps);
        if (!ps || !point)
            return GPI_ERROR;
        DrawLine(*ps, ps->position, *point);
        // The end point becomes the new start, so successive calls draw a connected path.
        ps->position = *point;
        return GPI_OK;
    });
}

LONG GpiPolyLineDisjoint(HPS hps, LONG count, const POINTL* points)
{
    return OnGui<LONG>(GPI_ERROR, [&]() -> LONG {
        PresSpace* ps = Space(hps);
        if (!ps || !points || count < 0)
            return GPI_ERROR;
        // Each pair of points is one line.
        for (LONG i = 0; i + 1 < count; i += 2)
            DrawLine(*ps, points[i], points[i + 1]);
        // The last point becomes the current position even when an odd count leaves it without a
        // partner: five points draw two lines and end at the fifth. A count of 0 leaves the
        // position alone.
        if (count > 0)
            ps->position = points[count - 1];
        return GPI_OK;
    });
}
