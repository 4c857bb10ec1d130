// Numeric spin button: a centred entry part between a lower and an upper limit, with up and down
// arrows. Typed text is taken over only when it is asked for (SPBM_QUERYVALUE): a number beyond
// a limit becomes that limit, text that is no number gives way to the last valid value.
#include "core.h"

#include <QtGui/QResizeEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <climits>

namespace pmq {
namespace {

// Keeps a number within limits beside a text field that may hold something else. The field's text
// can run ahead of value while the user types; SetValue brings the two together again by clamping,
// storing and rewriting the field. A query, an arrow click and new limits start from the typed
// text, while SPBM_SPINUP and SPBM_SPINDOWN step from the stored value. Each text change is
// mirrored into the window's text by the handler that CreateSpinButton connects.
class SpinWidget : public QWidget {
public:
    explicit SpinWidget(QWidget* parent)
        : QWidget(parent), edit(new QLineEdit(this)), up(new QToolButton(this)), down(new QToolButton(this))
    {
        up->setArrowType(Qt::UpArrow);
        down->setArrowType(Qt::DownArrow);
        // Clicking an arrow leaves the focus in the field.
        up->setFocusPolicy(Qt::NoFocus);
        down->setFocusPolicy(Qt::NoFocus);
        setFocusProxy(edit);
        Show();
    }

    QLineEdit* edit;
    QToolButton* up;
    QToolButton* down;
    LONG lower = 0;
    LONG upper = 100;
    LONG value = 0;

    void Show()
    {
        edit->setText(QString::number(value));
        edit->setModified(false);
    }
    // The typed text as a number; false when it is none.
    bool Typed(LONG* out) const
    {
        bool ok = false;
        // Spaces around the number are allowed, so " 42 " reads as 42. Empty text, or a number too
        // long for 64 bits, counts as none, and then out is left untouched.
        qlonglong v = edit->text().trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        *out = static_cast<LONG>(std::clamp<qlonglong>(v, LONG_MIN, LONG_MAX));
        return true;
    }
    // Needs lower <= upper, which SPBM_SETLIMITS ensures by refusing reversed limits.
    LONG Clamped(LONG v) const { return std::clamp(v, lower, upper); }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        // A height of 25 gives arrows 14 wide; the upper one is 12 high and the lower one takes
        // the remaining 13, so no row is left uncovered.
        const int arrows = std::max(12, height() / 2 + 2);
        edit->setGeometry(0, 0, std::max(0, width() - arrows), height());
        up->setGeometry(width() - arrows, 0, arrows, height() / 2);
        down->setGeometry(width() - arrows, height() / 2, arrows, height() - height() / 2);
    }
};

SpinWidget* SpinOf(Wnd* w) { return dynamic_cast<SpinWidget*>(w->widget.data()); }

// Rewriting the field fires textChanged, which would look like typing; suppressNotify is set for
// that moment. The handler still updates the window's text.
void SetValue(Wnd* w, SpinWidget* s, LONG v)
{
    s->value = s->Clamped(v);
    w->suppressNotify = true;
    s->Show();
    w->suppressNotify = false;
}

// An arrow steps from the field's number (or the last valid value) and stops at the limits.
void Spin(HWND hwnd, LONG by, USHORT code)
{
    Wnd* w = Find(hwnd);
    SpinWidget* s = w ? SpinOf(w) : nullptr;
    if (!s)
        return;
    LONG from = s->value;
    // Keeps the stored value in from when the field holds no number.
    s->Typed(&from);
    // No step is added at or past the limit, which also rules out overflow. With upper 100 and 150
    // typed, up keeps 150 and SetValue makes it 100.
    LONG next = (by > 0 && from >= s->upper) || (by < 0 && from <= s->lower) ? from : from + by;
    SetValue(w, s, next);
    NotifyControl(w, code);
    // The owner may destroy the window while handling the first notification, so the handle is
    // looked up again.
    if (Wnd* again = Find(hwnd))
        NotifyControl(again, SPBN_CHANGE);
}

MRESULT QueryValue(Wnd* w, SpinWidget* s, MPARAM mp1, MPARAM mp2)
{
    const USHORT bufferSize = SHORT1FROMMP(mp2);
    const USHORT mode = SHORT2FROMMP(mp2);
    LONG typed = 0;
    const bool number = s->Typed(&typed);
    // Judged on the text before any update: 150 typed with upper 100 stores 100 but still returns
    // FALSE.
    const bool valid = number && typed >= s->lower && typed <= s->upper;
    if (mode != SPBQ_DONOTUPDATE) {
        if (number)
            SetValue(w, s, typed);  // a number past a limit stops at the limit
        else if (mode == SPBQ_ALWAYSUPDATE)
            SetValue(w, s, s->value);  // no number: back to the last valid value
    }
    // A buffer size of 0 marks mp1 as a LONG to fill, any other size as a text buffer. Under
    // SPBQ_DONOTUPDATE a valid typed number is reported without being stored.
    if (mp1 && bufferSize == 0) {
        *static_cast<LONG*>(mp1) = (mode == SPBQ_DONOTUPDATE && valid) ? typed : s->value;
    } else if (mp1) {
        LONG copied = 0;
        CopyOut(s->edit->text().toUtf8().toStdString(), bufferSize, static_cast<char*>(mp1), &copied);
    }
    return MRFROMLONG(valid ? TRUE : FALSE);
}

}  // namespace

QWidget* CreateSpinButton(Wnd* w, QWidget* parent)
{
    auto* s = new SpinWidget(parent);
    HWND hwnd = w->hwnd;
    if (w->style & SPBS_JUSTCENTER)
        s->edit->setAlignment(Qt::AlignCenter);
    // The handlers hold the handle, not the Wnd pointer, and look it up on each call, so a window
    // that is gone is noticed.
    QObject::connect(s->up, &QToolButton::clicked, s, [hwnd] { Spin(hwnd, 1, SPBN_UPARROW); });
    QObject::connect(s->down, &QToolButton::clicked, s, [hwnd] { Spin(hwnd, -1, SPBN_DOWNARROW); });
    QObject::connect(s->edit, &QLineEdit::textChanged, s, [hwnd](const QString& text) {
        Wnd* c = Find(hwnd);
        if (!c)
            return;
        c->text = text.toUtf8().toStdString();
        NotifyControl(c, SPBN_CHANGE);
    });
    // The field was filled with 0 before the handler was connected, so the window's text is
    // matched to it here.
    if (w->text.empty())
        w->text.push_back('0');
    return s;
}

MRESULT SpinButtonProc(Wnd* w, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    SpinWidget* s = SpinOf(w);
    if (!s)
        return nullptr;
    switch (msg) {
    case SPBM_SETLIMITS: {
        LONG upper = LONGFROMMP(mp1), lower = LONGFROMMP(mp2);
        if (upper < lower)
            return MRFROMLONG(FALSE);
        s->upper = upper;
        s->lower = lower;
        // Stands in when the field holds no number. The new limits are already set, so a field of
        // 80 under limits 0 to 50 becomes 50.
        LONG typed = s->value;
        s->Typed(&typed);
        SetValue(w, s, typed);
        return MRFROMLONG(TRUE);
    }
    case SPBM_QUERYLIMITS:
        if (mp1)
            *static_cast<LONG*>(mp1) = s->upper;
        if (mp2)
            *static_cast<LONG*>(mp2) = s->lower;
        return MRFROMLONG(TRUE);
    case SPBM_SETCURRENTVALUE: SetValue(w, s, LONGFROMMP(mp1)); return MRFROMLONG(TRUE);
    case SPBM_QUERYVALUE: return QueryValue(w, s, mp1, mp2);
    case SPBM_SPINUP:
    case SPBM_SPINDOWN: {
        // A count of 0 or less steps by one. The sum is made in long long so that a huge count
        // ends at the limit instead of overflowing.
        long long steps = std::max<LONG>(1, LONGFROMMP(mp1));
        long long next = static_cast<long long>(s->value) + (msg == SPBM_SPINUP ? steps : -steps);
        SetValue(w, s, static_cast<LONG>(std::clamp<long long>(next, s->lower, s->upper)));
        return MRFROMLONG(TRUE);
    }
    default: return nullptr;
    }
}

// Shows the window's text in the field as it is, without touching value; a number in it is taken
// over like typed text.
void ApplySpinText(Wnd* w)
{
    if (SpinWidget* s = SpinOf(w)) {
        w->suppressNotify = true;
        s->edit->setText(QString::fromUtf8(w->text.c_str()));
        w->suppressNotify = false;
    }
}

}  // namespace pmq
