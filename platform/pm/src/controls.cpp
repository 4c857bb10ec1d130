// The standard controls: static text, group box, buttons, entry fields, list boxes and
// combination boxes, each a Qt widget driven by its class procedure. Notifications reach the
// owner synchronously as WM_CONTROL (WM_COMMAND / WM_HELP for push buttons).
#include "core.h"
#include "container.h"
#include "pm/pmcnr.h"

#include <QtCore/QSignalBlocker>
#include <QtCore/QCoreApplication>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtGui/QValidator>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <cstring>

namespace pmq {
namespace {

std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }
// A null pointer becomes an empty string, so message parameters can be passed in unchecked.
QString Q(const char* s) { return QString::fromUtf8(s ? s : ""); }

// Drops every tilde, for places that show no mnemonic: "~Open" becomes "Open". Buttons and the
// labels handled by SetupMnemonicBuddies go through MnemonicText instead.
QString PlainLabel(const std::string& text)
{
    QString s = QString::fromUtf8(text.c_str());
    s.remove(QLatin1Char('~'));
    return s;
}

// The primary style is one number held in the masked bits, not a set of flags, so callers compare
// the result with == and must not test single bits.
ULONG PrimaryButtonStyle(const Wnd* w) { return w->style & BS_PRIMARYSTYLES; }
// Accepts null, so the result of Find can be passed straight in.
bool IsRadio(const Wnd* w)
{
    return w && w->kind == Kind::Button &&
        (PrimaryButtonStyle(w) == BS_RADIOBUTTON || PrimaryButtonStyle(w) == BS_AUTORADIOBUTTON);
}

// ---- list operations shared by list boxes and the list of a combination box ----

class ListOps {
public:
    virtual ~ListOps() = default;
    // ListMessage reads this once per message and checks indexes against it before calling the
    // members below, so the implementations take an index as valid and do not check it again.
    virtual int count() = 0;
    virtual QString text(int i) = 0;
    virtual void setText(int i, const QString& s) = 0;
    virtual void insert(int i, const QString& s) = 0;
    virtual void remove(int i) = 0;
    virtual void clear() = 0;
    // A value the application attaches to an item. Both implementations keep it under Qt::UserRole
    // and give 0 for an item where none was set.
    virtual std::uintptr_t handle(int i) = 0;
    virtual void setHandle(int i, std::uintptr_t h) = 0;
    virtual bool isSelected(int i) = 0;
    virtual void select(int i, bool on) = 0;
    virtual void deselectAll() = 0;
};

class ListWidgetOps : public ListOps {
public:
    // Does not own the widget. ControlProc builds one of these on the stack for a message and
    // drops it afterwards.
    explicit ListWidgetOps(QListWidget* l) : l_(l) {}
    int count() override { return l_->count(); }
    // QListWidget::item gives null for a row out of range, so here and below a bad index would be
    // dereferenced; the check in ListMessage has to come first.
    QString text(int i) override { return l_->item(i)->text(); }
    void setText(int i, const QString& s) override { l_->item(i)->setText(s); }
    void insert(int i, const QString& s) override { l_->insertItem(i, s); }
    void remove(int i) override
    {
        // The selection goes with the item; the toolkit would move it to the next one.
        bool wasSelected = l_->item(i)->isSelected();
        // takeItem hands the item over to the caller, so it must be deleted here. The selected
        // state is read beforehand because the item is gone after this line.
        delete l_->takeItem(i);
        if (wasSelected)
            l_->clearSelection();
    }
    void clear() override { l_->clear(); }
    std::uintptr_t handle(int i) override
    {
        return static_cast<std::uintptr_t>(l_->item(i)->data(Qt::UserRole).toULongLong());
    }
    void setHandle(int i, std::uintptr_t h) override
    {
        l_->item(i)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(h));
    }
    bool isSelected(int i) override { return l_->item(i)->isSelected(); }
    void select(int i, bool on) override
    {
        // With single selection, making the row current selects it, drops the former selection and
        // moves the keyboard position there too. Deselecting, or a change in multiple selection,
        // touches just this item.
        if (l_->selectionMode() == QAbstractItemView::SingleSelection && on)
            l_->setCurrentRow(i);
        else
            l_->item(i)->setSelected(on);
    }
    void deselectAll() override { l_->clearSelection(); }

private:
    QListWidget* l_;
};

// A combination box has one current index instead of a flag on the items, so "selected" means
// current and "nothing selected" is index -1. Qt ties the entry text to that index, which is why
// insert and clear save the text and put it back.
class ComboOps : public ListOps {
public:
    explicit ComboOps(QComboBox* c) : c_(c) {}
    int count() override { return c_->count(); }
    QString text(int i) override { return c_->itemText(i); }
    void setText(int i, const QString& s) override { c_->setItemText(i, s); }
    void insert(int i, const QString& s) override
    {
        // A combination box selects nothing by itself when its first item arrives; the
        // toolkit's own selection and its undoing are not reported.
        QSignalBlocker quiet(c_);
        // Both values must be read before the insertion, which may change them.
        int before = c_->currentIndex();
        QString edit = c_->isEditable() ? c_->currentText() : QString();
        c_->insertItem(i, s);
        // For an empty box the index goes from -1 to 0 when the first item arrives, so it is set
        // back to -1 and the typed text restored. If an item was already current, the index Qt has
        // moved along with it is kept.
        if (before == -1 && c_->currentIndex() != -1) {
            c_->setCurrentIndex(-1);
            if (c_->isEditable())
                c_->setEditText(edit);
        }
    }
    void remove(int i) override { c_->removeItem(i); }
    void clear() override
    {
        // Blocking also keeps the handlers set in CreateComboBox from copying the passing empty
        // text into the window. For a box without an entry part, ControlProc reads the text again
        // after the message.
        QSignalBlocker quiet(c_);  // the entry part keeps its text
        QString edit = c_->isEditable() ? c_->currentText() : QString();
        c_->clear();
        if (c_->isEditable())
            c_->setEditText(edit);
    }
    std::uintptr_t handle(int i) override
    {
        return static_cast<std::uintptr_t>(c_->itemData(i, Qt::UserRole).toULongLong());
    }
    void setHandle(int i, std::uintptr_t h) override
    {
        c_->setItemData(i, QVariant::fromValue<qulonglong>(h), Qt::UserRole);
    }
    bool isSelected(int i) override { return c_->currentIndex() == i; }
    void select(int i, bool on) override
    {
        // Deselecting an item that is not current must leave the current one alone, hence the
        // comparison in the second branch.
        if (on)
            c_->setCurrentIndex(i);
        else if (c_->currentIndex() == i)
            c_->setCurrentIndex(-1);
    }
    void deselectAll() override { c_->setCurrentIndex(-1); }

private:
    QComboBox* c_;
};

// Orders by Unicode values with case ignored, not by the rules of a language. Negative means a
// comes first; "abc" and "ABC" compare as equal.
int CompareItems(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive); }

// The substring flag is tested first and wins if the prefix flag is set too. With neither, the
// whole text must match. Case counts only with LSS_CASESENSITIVE.
bool SearchMatch(const QString& item, const QString& key, USHORT flags)
{
    Qt::CaseSensitivity cs = (flags & LSS_CASESENSITIVE) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (flags & LSS_SUBSTRING)
        return item.contains(key, cs);
    if (flags & LSS_PREFIX)
        return item.startsWith(key, cs);
    return QString::compare(item, key, cs) == 0;
}

// Carries out the LM_ messages for either kind of list. Since a null result is also a proper
// answer (a count of 0, FALSE, no handle), the caller must look at *handled to tell an answer from
// a message that is not a list message.
MRESULT ListMessage(ListOps& ops, ULONG msg, MPARAM mp1, MPARAM mp2, bool* handled)
{
    *handled = true;
    const int n = ops.count();
    // The cast to a signed type lets the index be compared with the LIT_ values and makes the
    // range check catch negative numbers. LM_SEARCHSTRING packs mp1 differently and does not use
    // this value.
    const SHORT index = static_cast<SHORT>(SHORT1FROMMP(mp1));
    auto valid = [&](int i) { return i >= 0 && i < n; };
    switch (msg) {
    case LM_QUERYITEMCOUNT: return MRFROMLONG(n);
    case LM_INSERTITEM: {
        if (!mp2)
            return MRFROMSHORT(LIT_ERROR);
        QString s = Q(static_cast<const char*>(mp2));
        int at = index;
        if (index == LIT_END) {
            at = n;
        } else if (index == LIT_SORTASCENDING || index == LIT_SORTDESCENDING) {
            // The new item goes before the first one it must precede, or at the end if there is
            // none. Equal items do not stop the loop, so it lands after them: "pear" put ascending
            // into "apple", "Pear", "plum" gets index 2. The place is right only if the list is
            // already in that order.
            at = n;
            for (int i = 0; i < n; ++i) {
                int c = CompareItems(s, ops.text(i));
                if ((index == LIT_SORTASCENDING && c < 0) || (index == LIT_SORTDESCENDING && c > 0)) {
                    at = i;
                    break;
                }
            }
        } else if (index < 0 || index > n) {
            // An index equal to n is allowed and appends; anything beyond that, or negative and
            // not one of the special values above, is refused.
            return MRFROMSHORT(LIT_ERROR);
        }
        ops.insert(at, s);
        return MRFROMSHORT(static_cast<SHORT>(at));
    }
    case LM_DELETEITEM:
        if (!valid(index))
            return MRFROMSHORT(LIT_ERROR);
        ops.remove(index);
        // The number of items left: n was read before the removal.
        return MRFROMSHORT(static_cast<SHORT>(n - 1));
    case LM_DELETEALL: ops.clear(); return MRFROMLONG(TRUE);
    case LM_SELECTITEM:
        // LIT_NONE with a null mp2 clears the whole selection, so this must be tested before the
        // range check, which is meant for real items.
        if (index == LIT_NONE && !mp2) {
            ops.deselectAll();
            return MRFROMLONG(TRUE);
        }
        if (!valid(index))
            return MRFROMLONG(FALSE);
        ops.select(index, mp2 != nullptr);
        return MRFROMLONG(TRUE);
    case LM_QUERYSELECTION: {
        // The search starts after the given item, so a caller walks a multiple selection by
        // passing back each result. With items 1 and 4 selected, LIT_FIRST gives 1, then 1 gives
        // 4, then 4 gives LIT_NONE.
        int start = (index == LIT_FIRST) ? 0 : index + 1;
        for (int i = std::max(0, start); i < n; ++i)
            if (ops.isSelected(i))
                return MRFROMSHORT(static_cast<SHORT>(i));
        return MRFROMSHORT(LIT_NONE);
    }
    case LM_SETITEMTEXT:
        if (!valid(index) || !mp2)
            return MRFROMLONG(FALSE);
        ops.setText(index, Q(static_cast<const char*>(mp2)));
        return MRFROMLONG(TRUE);
    case LM_QUERYITEMTEXTLENGTH:
        if (!valid(index))
            return MRFROMSHORT(LIT_ERROR);
        // Counts bytes of UTF-8, not characters, to agree with the buffer LM_QUERYITEMTEXT fills:
        // "é" counts 2. The terminating zero is not included.
        return MRFROMSHORT(static_cast<SHORT>(ops.text(index).toUtf8().size()));
    case LM_QUERYITEMTEXT: {
        char* buffer = static_cast<char*>(mp2);
        LONG size = SHORT2FROMMP(mp1);
        LONG copied = 0;
        if (!valid(index)) {
            // A bad index still leaves an empty string behind, so a caller that ignores the result
            // 0 does not read old buffer contents.
            if (buffer && size > 0)
                buffer[0] = '\0';
            return MRFROMLONG(0);
        }
        CopyOut(Utf8(ops.text(index)), size, buffer, &copied);
        return MRFROMLONG(copied);
    }
    case LM_SETITEMHANDLE:
        if (!valid(index))
            return MRFROMLONG(FALSE);
        ops.setHandle(index, reinterpret_cast<std::uintptr_t>(mp2));
        return MRFROMLONG(TRUE);
    case LM_QUERYITEMHANDLE:
        // Null can mean a bad index or an item without a handle; the result alone does not tell
        // them apart.
        if (!valid(index))
            return nullptr;
        return reinterpret_cast<MRESULT>(ops.handle(index));
    case LM_SEARCHSTRING: {
        if (!mp2)
            return MRFROMSHORT(LIT_ERROR);
        // Here the low half of mp1 holds the flags and the high half the start item.
        USHORT flags = SHORT1FROMMP(mp1);
        SHORT start = static_cast<SHORT>(SHORT2FROMMP(mp1));
        if (start != LIT_FIRST && !valid(start))
            return MRFROMSHORT(LIT_ERROR);
        QString key = Q(static_cast<const char*>(mp2));
        // The search begins after the start item and wraps around once.
        int first = (start == LIT_FIRST) ? 0 : start + 1;
        // With 4 items and start 2 the order is 3, 0, 1, 2, so the start item itself is tried
        // last. After the last item, first equals n and the remainder brings it back to 0. An
        // empty list skips the loop, so there is no division by zero.
        for (int k = 0; k < n; ++k) {
            int i = (first + k) % n;
            if (SearchMatch(ops.text(i), key, flags))
                return MRFROMSHORT(static_cast<SHORT>(i));
        }
        return MRFROMSHORT(LIT_NONE);
    }
    default: break;
    }
    *handled = false;
    return nullptr;
}

// ---- buttons ----

void PushClicked(HWND hwnd)
{
    Wnd* b = Find(hwnd);
    if (!b)
        return;
    // BS_HELP alone decides the message, and it is read from the style at the time of the click.
    ULONG msg = (b->style & BS_HELP) ? WM_HELP : WM_COMMAND;
    Notify(b->owner, msg, MPFROMSHORT(b->id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, TRUE));
}

// Serves all three button widgets through their common Qt base class. If the widget is gone or is
// no button, the answer is 0.
MRESULT ButtonProc(Wnd* w, ULONG msg, MPARAM mp1)
{
    auto* b = qobject_cast<QAbstractButton*>(w->widget.data());
    if (!b)
        return nullptr;
    switch (msg) {
    case BM_QUERYCHECK: return MRFROMLONG(b->isChecked() ? 1 : 0);
    case BM_SETCHECK: {
        // Read before the change, because the message answers with the state the button had until
        // now.
        LONG previous = b->isChecked() ? 1 : 0;
        bool on = SHORT1FROMMP(mp1) != 0;
        QButtonGroup* group = b->group();
        // An exclusive QButtonGroup refuses to uncheck its checked button. Lifting the
        // exclusiveness for a moment lets a program leave a radio group with nothing checked.
        if (!on && group && group->exclusive()) {
            group->setExclusive(false);
            b->setChecked(false);
            group->setExclusive(true);
        } else {
            // setChecked does not emit clicked, the signal the owner's BN_CLICKED hangs on, so a
            // state set by message is not reported as a click.
            b->setChecked(on);
        }
        return MRFROMLONG(previous);
    }
    case BM_QUERYCHECKINDEX: {
        size_t begin = 0, end = 0;
        // The index counts radio buttons only, within the group w belongs to. For a radio button,
        // a text and a second, checked radio button, the answer is 1. It is -1 if none is checked
        // or the group can't be found.
        if (!GroupRange(w, &begin, &end))
            return MRFROMSHORT(-1);
        // Needs no null check: GroupRange has just succeeded, which it does only when this parent
        // exists.
        Wnd* parent = Find(w->parent);
        SHORT n = 0;
        for (size_t i = begin; i < end; ++i) {
            Wnd* c = Find(parent->children[i]);
            if (!IsRadio(c))
                continue;
            auto* rb = qobject_cast<QAbstractButton*>(c->widget.data());
            if (rb && rb->isChecked())
                return MRFROMSHORT(n);
            ++n;
        }
        return MRFROMSHORT(-1);
    }
    case BM_CLICK: ClickButton(w); return nullptr;
    case BM_SETDEFAULT:
        // The style bit is kept up to date for any button, while the Qt property exists for push
        // buttons only.
        if (mp1)
            w->style |= BS_DEFAULT;
        else
            w->style &= ~BS_DEFAULT;
        if (auto* pb = qobject_cast<QPushButton*>(b))
            pb->setDefault(mp1 != nullptr);
        return MRFROMLONG(TRUE);
    default: return nullptr;
    }
}

// ---- entry fields ----

void SetEntryLimit(QLineEdit* e, LONG limit) { e->setMaxLength(std::max<LONG>(0, limit)); }

// Text limits count bytes of UTF-8, as the buffers the text is read into do: the toolkit's own
// limit counts characters, so typing is also held to the limit in bytes.
class Utf8ByteLimit : public QValidator {
public:
    // The edit field is also the Qt parent, so it deletes the validator and edit_ stays valid as
    // long as the validator lives.
    explicit Utf8ByteLimit(QLineEdit* edit) : QValidator(edit), edit_(edit) {}
    State validate(QString& text, int&) const override
    {
        // The limit is read anew each time, so a later setMaxLength needs no change here. With a
        // limit of 4, "éé" (4 bytes) passes, while "ééa" (5 bytes, though just 3 characters) is
        // Invalid and the line edit rejects the keystroke.
        return text.toUtf8().size() <= edit_->maxLength() ? Acceptable : Invalid;
    }

private:
    QLineEdit* edit_;
};

// Text set by the program is never cut: the limit grows to hold it.
void GrowLimitFor(QLineEdit* e, const QString& text)
{
    // Text never has more UTF-16 units than UTF-8 bytes, so a limit that holds the bytes satisfies
    // Qt's own count as well. This must run before the text is set, or Qt would cut it.
    int bytes = static_cast<int>(text.toUtf8().size());
    if (bytes > e->maxLength())
        e->setMaxLength(bytes);
}

MRESULT EntryProc(Wnd* w, ULONG msg, MPARAM mp1)
{
    auto* e = qobject_cast<QLineEdit*>(w->widget.data());
    if (!e)
        return nullptr;
    switch (msg) {
    case EM_SETTEXTLIMIT:
        // The low half is taken as signed; SetEntryLimit turns a negative value into 0. Qt cuts
        // text already in the field if it is longer than the new limit.
        w->textLimit = static_cast<SHORT>(SHORT1FROMMP(mp1));
        SetEntryLimit(e, w->textLimit);
        return MRFROMLONG(TRUE);
    case EM_SETREADONLY: {
        bool was = e->isReadOnly();
        e->setReadOnly(SHORT1FROMMP(mp1) != 0);
        return MRFROMLONG(was ? TRUE : FALSE);
    }
    case EM_QUERYREADONLY: return MRFROMLONG(e->isReadOnly() ? TRUE : FALSE);
    case EM_QUERYCHANGED: {
        // Asking also resets the flag, so a second query with no typing in between answers FALSE.
        bool changed = e->isModified();
        e->setModified(false);
        return MRFROMLONG(changed ? TRUE : FALSE);
    }
    case EM_SETSEL: {
        // mp1 holds the start and the end of the selection, while Qt wants start and length: 2 and
        // 5 become start 2, length 3.
        int a = SHORT1FROMMP(mp1), b = SHORT2FROMMP(mp1);
        e->setSelection(a, b - a);
        return MRFROMLONG(TRUE);
    }
    default: return nullptr;
    }
}

// In bytes of UTF-8, like every text limit.
LONG MleLength(QPlainTextEdit* m) { return static_cast<LONG>(m->toPlainText().toUtf8().size()); }

MRESULT MleProc(Wnd* w, ULONG msg, MPARAM mp1)
{
    auto* m = qobject_cast<QPlainTextEdit*>(w->widget.data());
    if (!m)
        return nullptr;
    switch (msg) {
    case MLM_SETTEXTLIMIT:
        w->textLimit = LONGFROMMP(mp1);
        // A new limit does not shorten the text already there; the result 1 tells the caller it is
        // too long. A negative limit means there is none.
        return MRFROMLONG(w->textLimit >= 0 && MleLength(m) > w->textLimit ? 1 : 0);
    case MLM_QUERYTEXTLIMIT: return MRFROMLONG(w->textLimit);
    case MLM_QUERYTEXTLENGTH: return MRFROMLONG(MleLength(m));
    default: return nullptr;
    }
}

// Typing beyond the limit is taken back at once, so the text never grows past it.
void EnforceMleLimit(HWND hwnd, int position, int added)
{
    Wnd* w = Find(hwnd);
    // The flag has two uses here: text set by the program is not cut, and the removals below,
    // which change the document and so lead back into this function, stop at this line.
    if (!w || w->textLimit < 0 || w->suppressNotify)
        return;
    auto* m = qobject_cast<QPlainTextEdit*>(w->widget.data());
    if (MleLength(m) <= w->textLimit)
        return;
    // Take back the typed characters from their end until the text fits.
    w->suppressNotify = true;
    // With a limit of 10, 8 bytes of text and 5 plain letters pasted at the end, the loop removes
    // the characters ending at 13, 12 and 11, and two pasted letters stay. The length is taken
    // anew each time because a character can have several bytes. Text outside the inserted range
    // is not touched, even if it was over the limit before.
    for (int end = position + added; end > position && MleLength(m) > w->textLimit; --end) {
        QTextCursor cursor(m->document());
        cursor.setPosition(end - 1);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // Cleared before the owner is told, so that changes it makes in reply are handled as usual.
    // One MLN_OVERFLOW covers the whole cut.
    w->suppressNotify = false;
    NotifyControl(w, MLN_OVERFLOW);
}

// ---- creation ----

// A group box as the templates expect it: the title sits at the top edge of the rectangle and
// the frame's top line runs through the middle of it, so controls placed a line below the top
// stay clear of both (the style's own box puts its frame below the title).
class FrameGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QFontMetrics metrics(font());
        // Half the font height puts the line through the middle of the title: with a height of 16,
        // the title covers 0 to 15 and the line lies at 8.
        int lineY = metrics.height() / 2;
        // Two pixels are held back at the right and the bottom: drawRect with a thin pen reaches
        // one pixel past the size, and the light copy is shifted by one more. At a width of 100
        // the dark frame spans 0 to 98 and the light one 1 to 99.
        QRect frame(0, lineY, width() - 2, height() - 2 - lineY);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(frame);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(frame.translated(1, 1));
        QString text = title();
        if (text.isEmpty())
            return;
        QRect textRect(metrics.averageCharWidth(), 0, metrics.horizontalAdvance(text), metrics.height());
        // Painting the background over the frame opens a gap for the title, so this must come
        // after the frame and before the text.
        painter.fillRect(textRect, palette().color(backgroundRole()));
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
};

QWidget* CreateStatic(Wnd* w, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);  // a file name with "<" or "&lt;" is shown as it is
    Qt::Alignment align = Qt::AlignLeft;
    // If several bits are set, the first test wins: centre before right, and vertically middle
    // before bottom. The default is top left.
    if (w->style & DT_CENTER)
        align = Qt::AlignHCenter;
    else if (w->style & DT_RIGHT)
        align = Qt::AlignRight;
    if (w->style & DT_VCENTER)
        align |= Qt::AlignVCenter;
    else if (w->style & DT_BOTTOM)
        align |= Qt::AlignBottom;
    else
        align |= Qt::AlignTop;
    label->setAlignment(align);
    label->setWordWrap((w->style & DT_WORDBREAK) != 0);
    return label;
}

QWidget* CreateButton(Wnd* w, QWidget* parent)
{
    // The signal handlers below capture the handle, not w, and look the window up when they run,
    // so a window that is already gone is noticed instead of being used through a stale pointer.
    // The other create functions do the same.
    HWND hwnd = w->hwnd;
    switch (PrimaryButtonStyle(w)) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: {
        auto* box = new QCheckBox(parent);
        QObject::connect(box, &QCheckBox::clicked, box, [hwnd, box](bool) {
            Wnd* b = Find(hwnd);
            if (!b)
                return;
            // Qt has switched the box before clicked is emitted, so switching it again restores
            // the state from before the click. The owner finds it unchanged on BN_CLICKED and sets
            // it with BM_SETCHECK if it wants to.
            if (PrimaryButtonStyle(b) == BS_CHECKBOX)  // not automatic: the owner sets the state
                box->setChecked(!box->isChecked());
            NotifyControl(b, BN_CLICKED);
        });
        return box;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: {
        auto* radio = new QRadioButton(parent);
        // Qt's automatic exclusiveness would join all radio buttons of one parent. Groups here
        // follow WS_GROUP instead and are built later by SetupRadioGroups.
        radio->setAutoExclusive(false);
        QObject::connect(radio, &QRadioButton::clicked, radio, [hwnd, radio](bool) {
            Wnd* b = Find(hwnd);
            if (!b)
                return;
            if (PrimaryButtonStyle(b) == BS_RADIOBUTTON)  // not automatic: the owner sets the state
                radio->setChecked(!radio->isChecked());
            NotifyControl(b, BN_CLICKED);
        });
        return radio;
    }
    default: {
        auto* push = new QPushButton(parent);
        // An auto-default button would become the dialog's default when it gets the focus; here
        // that is left to BS_DEFAULT and BM_SETDEFAULT.
        push->setAutoDefault(false);
        push->setDefault((w->style & BS_DEFAULT) != 0);
        QObject::connect(push, &QPushButton::clicked, push, [hwnd](bool) { PushClicked(hwnd); });
        return push;
    }
    }
}

QWidget* CreateEntry(Wnd* w, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    HWND hwnd = w->hwnd;
    // At least 32 bytes, or more if the starting text is longer: 40 bytes give a limit of 40. This
    // relies on CreateControlWidget having stored w->text already.
    w->textLimit = std::max<LONG>(32, static_cast<LONG>(w->text.size()));
    SetEntryLimit(e, w->textLimit);
    e->setValidator(new Utf8ByteLimit(e));
    e->setReadOnly((w->style & ES_READONLY) != 0);
    if (w->style & ES_CENTER)
        e->setAlignment(Qt::AlignCenter);
    else if (w->style & ES_RIGHT)
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (w->style & ES_UNREADABLE)
        e->setEchoMode(QLineEdit::Password);
    QObject::connect(e, &QLineEdit::textChanged, e, [hwnd](const QString& s) {
        Wnd* c = Find(hwnd);
        if (!c)
            return;
        // The copy is made before the notification, so an owner that looks at the window's text
        // while handling EN_CHANGE finds the new one.
        c->text = Utf8(s);
        NotifyControl(c, EN_CHANGE);
    });
    return e;
}

QWidget* CreateMle(Wnd* w, QWidget* parent)
{
    auto* m = new QPlainTextEdit(parent);
    HWND hwnd = w->hwnd;
    // Negative means no limit, until MLM_SETTEXTLIMIT sets one.
    w->textLimit = -1;
    m->setReadOnly((w->style & MLS_READONLY) != 0);
    m->setLineWrapMode((w->style & MLS_WORDWRAP) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m->setVerticalScrollBarPolicy((w->style & MLS_VSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m->setHorizontalScrollBarPolicy((w->style & MLS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // contentsChange is used because it gives the position and the number of characters added,
    // which EnforceMleLimit needs to take back just the new ones.
    QObject::connect(m->document(), &QTextDocument::contentsChange, m,
                     [hwnd](int position, int, int added) { EnforceMleLimit(hwnd, position, added); });
    QObject::connect(m, &QPlainTextEdit::textChanged, m, [hwnd, m] {
        Wnd* c = Find(hwnd);
        // While notifications are held back, w->text is not updated either, so whoever sets the
        // flag must see to it that both agree.
        if (!c || c->suppressNotify)
            return;
        c->text = Utf8(m->toPlainText());
        NotifyControl(c, MLN_CHANGE);
    });
    return m;
}

QWidget* CreateListBox(Wnd* w, QWidget* parent)
{
    auto* l = new QListWidget(parent);
    HWND hwnd = w->hwnd;
    l->setSelectionMode((w->style & LS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                    : QAbstractItemView::SingleSelection);
    l->setHorizontalScrollBarPolicy((w->style & LS_HORZSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // This signal comes for selections made by message too, so LM_SELECTITEM that changes the
    // selection also leads to LN_SELECT.
    QObject::connect(l, &QListWidget::itemSelectionChanged, l, [hwnd] {
        if (Wnd* c = Find(hwnd))
            NotifyControl(c, LN_SELECT);
    });
    // Activation is Enter or a mouse click, single or double as the platform's style has it.
    QObject::connect(l, &QListWidget::itemActivated, l, [hwnd](QListWidgetItem*) {
        if (Wnd* c = Find(hwnd))
            NotifyControl(c, LN_ENTER);
    });
    return l;
}

QWidget* CreateComboBox(Wnd* w, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    HWND hwnd = w->hwnd;
    bool editable = !(w->style & CBS_DROPDOWNLIST);
    c->setEditable(editable);
    // Otherwise Qt would add the typed text to the list when Enter is pressed.
    c->setInsertPolicy(QComboBox::NoInsert);
    if (editable) {
        w->textLimit = 32;
        c->lineEdit()->setMaxLength(w->textLimit);
        c->lineEdit()->setValidator(new Utf8ByteLimit(c->lineEdit()));
        QObject::connect(c, &QComboBox::editTextChanged, c, [hwnd](const QString& s) {
            Wnd* cw = Find(hwnd);
            if (!cw)
                return;
            cw->text = Utf8(s);
            NotifyControl(cw, CBN_EFCHANGE);
        });
    }
    QObject::connect(c, &QComboBox::currentIndexChanged, c, [hwnd, c, editable](int) {
        Wnd* cw = Find(hwnd);
        if (!cw)
            return;
        // Without an entry part there is no editTextChanged, so the window's text is taken from
        // the chosen item here. In an editable box, the handler above does it.
        if (!editable)
            cw->text = Utf8(c->currentText());
        NotifyControl(cw, CBN_LBSELECT);
    });
    return c;
}

}  // namespace

// Names are compared exactly, including case. A null or unknown name gives Kind::Custom, for which
// CreateControlWidget makes no widget.
Kind KindOfClass(const char* className, ULONG style)
{
    if (!className)
        return Kind::Custom;
    // A group box is a static control with SS_GROUPBOX set; if SS_TEXT is set as well, it counts
    // as ordinary text.
    if (!std::strcmp(className, WC_STATIC))
        return (style & SS_GROUPBOX) && !(style & SS_TEXT) ? Kind::GroupBox : Kind::Static;
    if (!std::strcmp(className, WC_BUTTON))
        return Kind::Button;
    if (!std::strcmp(className, WC_ENTRYFIELD))
        return Kind::Entry;
    if (!std::strcmp(className, WC_MLE))
        return Kind::Mle;
    if (!std::strcmp(className, WC_LISTBOX))
        return Kind::ListBox;
    if (!std::strcmp(className, WC_COMBOBOX))
        return Kind::ComboBox;
    if (!std::strcmp(className, WC_NOTEBOOK))
        return Kind::Notebook;
    if (!std::strcmp(className, WC_SLIDER))
        return Kind::Slider;
    if (!std::strcmp(className, WC_SPINBUTTON))
        return Kind::SpinButton;
    if (!std::strcmp(className, WC_CONTAINER))
        return Kind::Container;
    return Kind::Custom;
}

// The order matters: the text is stored first because the create functions may read it, and it is
// shown only after the widget is attached, because ApplyText works through w->widget. For a kind
// without a widget here the result is false and w->proc is left alone.
bool CreateControlWidget(Wnd* w, const char* text, const void* ctlData)
{
    QWidget* parent = ParentWidget(w->parent);
    w->text = text ? text : "";
    QWidget* widget = nullptr;
    switch (w->kind) {
    case Kind::Static: widget = CreateStatic(w, parent); break;
    case Kind::GroupBox:
        widget = new FrameGroupBox(parent);
        // The frame surrounds other controls; without this it could catch clicks meant for those
        // it overlaps.
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        break;
    case Kind::Button: widget = CreateButton(w, parent); break;
    case Kind::Entry: widget = CreateEntry(w, parent); break;
    case Kind::Mle: widget = CreateMle(w, parent); break;
    case Kind::ListBox: widget = CreateListBox(w, parent); break;
    case Kind::ComboBox: widget = CreateComboBox(w, parent); break;
    case Kind::Notebook: widget = CreateNotebook(w, parent); break;
    case Kind::Slider: widget = CreateSlider(w, parent, ctlData); break;
    case Kind::SpinButton: widget = CreateSpinButton(w, parent); break;
    case Kind::Container: widget = CreateContainer(w, parent); break;
    default: return false;
    }
    w->proc = ControlProc;
    AttachWidget(w, widget);
    // The starting text goes through the same setters as later changes, so the flag marks it as no
    // change to report.
    w->suppressNotify = true;
    ApplyText(w);
    w->suppressNotify = false;
    if (w->style & WS_DISABLED)
        widget->setEnabled(false);
    return true;
}

void ApplyText(Wnd* w)
{
    QWidget* widget = w->widget;
    // A copy, not a reference: the setters below run the change handlers at once, and these assign
    // to w->text while the text is still in use.
    const std::string text = w->text;
    QString q = QString::fromUtf8(text.c_str());
    switch (w->kind) {
    case Kind::Frame:
        if (widget && widget->isWindow())
            widget->setWindowTitle(PlainLabel(text));
        // The title bar children keep the same text as the frame. In the other direction, the next
        // case passes a title bar's text on to the window.
        for (HWND child : w->children)
            if (Wnd* c = Find(child); c && c->kind == Kind::TitleBar)
                c->text = text;
        break;
    case Kind::TitleBar:
        if (Wnd* frame = Find(w->parent); frame && frame->widget && frame->widget->isWindow())
            frame->widget->setWindowTitle(PlainLabel(text));
        break;
    case Kind::Static:
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QPixmap image;
            // "#12" names the resource with id 12; a lone "#" is ordinary text. SS_ICON picks a
            // pointer resource, otherwise a bitmap is loaded.
            if ((w->style & (SS_BITMAP | SS_ICON)) && text.size() > 1 && text[0] == '#') {
                ULONG id = static_cast<ULONG>(std::strtoul(text.c_str() + 1, nullptr, 10));
                image = PixmapResource(0, (w->style & SS_ICON) ? RT_POINTER : RT_BITMAP, id);
            } else if ((w->style & SS_BITMAP) && text.size() > 1 && text[0] == '@') {
                // A picture file, shown as large as the control holds it in its proportions.
                image.load(QString::fromUtf8(text.c_str() + 1));
                // A label that has no size yet gets the picture unscaled.
                if (!image.isNull() && label->width() > 0 && label->height() > 0)
                    image = image.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            }
            // If the picture could not be loaded, the text itself is shown, so a missing resource
            // 12 appears as "#12".
            if (!image.isNull())
                label->setPixmap(image);
            else
                label->setText(PlainLabel(text));
        }
        break;
    case Kind::GroupBox:
        if (auto* g = qobject_cast<QGroupBox*>(widget))
            g->setTitle(PlainLabel(text));
        break;
    case Kind::Button:
        if (auto* b = qobject_cast<QAbstractButton*>(widget))
            b->setText(MnemonicText(text));
        break;
    case Kind::Entry:
        if (auto* e = qobject_cast<QLineEdit*>(widget)) {
            // The limit must grow first, or setText would cut the text.
            GrowLimitFor(e, q);
            e->setText(q);
            // Shows the beginning of a long text; setText leaves the cursor at its end.
            e->setCursorPosition(0);
            e->setModified(false);
        }
        break;
    case Kind::Mle:
        if (auto* m = qobject_cast<QPlainTextEdit*>(widget)) {
            // The former value is restored instead of false, because CreateControlWidget calls
            // this with the flag already set. While it is set, EnforceMleLimit leaves the text
            // whole and the textChanged handler stays quiet, so there is a single MLN_CHANGE
            // below.
            bool quiet = w->suppressNotify;
            w->suppressNotify = true;
            m->setPlainText(q);
            w->suppressNotify = quiet;
            NotifyControl(w, MLN_CHANGE);
        }
        break;
    case Kind::ComboBox:
        if (auto* c = qobject_cast<QComboBox*>(widget)) {
            if (c->isEditable()) {
                GrowLimitFor(c->lineEdit(), q);
                c->setEditText(q);
            } else {
                // The whole text must match, but case is ignored. For an item "Red", the text
                // "red" selects it and w->text becomes "Red". If nothing matches, the index is -1,
                // the selection is cleared and w->text becomes empty.
                int found = c->findText(q, Qt::MatchFixedString);
                c->setCurrentIndex(found);
                w->text = Utf8(c->currentText());
            }
        }
        break;
    case Kind::SpinButton: ApplySpinText(w); break;
    default: break;
    }
}

// A WM_CHAR sent to a control acts as that key pressed on it.
MRESULT KeyToWidget(Wnd* w, MPARAM mp1, MPARAM mp2)
{
    USHORT fs = SHORT1FROMMP(mp1);
    // Key-up messages are dropped because a key-down already sends both press and release below.
    if (!w->widget || (fs & KC_KEYUP))
        return MRFROMLONG(FALSE);
    // A virtual key takes precedence; the character is used only when there is no virtual key or
    // it has no Qt counterpart.
    int key = (fs & KC_VIRTUALKEY) ? QtKeyFromVk(SHORT2FROMMP(mp2)) : 0;
    QString text;
    if (!key && (fs & KC_CHAR)) {
        QChar ch(static_cast<char16_t>(SHORT1FROMMP(mp2)));
        text = QString(ch);
        // Qt's key codes for letters are those of the capitals, so "a" is sent with the code of
        // "A" while the event's text stays "a".
        key = ch.toUpper().unicode();
    }
    if (!key)
        return MRFROMLONG(FALSE);
    Qt::KeyboardModifiers mods;
    if (fs & KC_SHIFT)
        mods |= Qt::ShiftModifier;
    if (fs & KC_CTRL)
        mods |= Qt::ControlModifier;
    if (fs & KC_ALT)
        mods |= Qt::AltModifier;
    // A repeat count of 0 still means one keystroke.
    int repeat = std::max(1, static_cast<int>(CHAR3FROMMP(mp1)));
    for (int i = 0; i < repeat; ++i) {
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QCoreApplication::sendEvent(w->widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QCoreApplication::sendEvent(w->widget, &release);
    }
    return MRFROMLONG(TRUE);
}

// WM_CHAR is treated alike for all kinds; any other message goes to the procedure for the window's
// kind. Kinds not listed, such as static text, answer null.
MRESULT ControlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Wnd* w = Find(hwnd);
    if (!w)
        return nullptr;
    if (msg == WM_CHAR)
        return KeyToWidget(w, mp1, mp2);
    bool handled = false;
    switch (w->kind) {
    case Kind::Button: return ButtonProc(w, msg, mp1);
    case Kind::Entry: return EntryProc(w, msg, mp1);
    case Kind::Mle: return MleProc(w, msg, mp1);
    case Kind::ListBox:
        if (auto* l = qobject_cast<QListWidget*>(w->widget.data())) {
            ListWidgetOps ops(l);
            MRESULT r = ListMessage(ops, msg, mp1, mp2, &handled);
            if (handled)
                return r;
        }
        return nullptr;
    case Kind::ComboBox:
        if (auto* c = qobject_cast<QComboBox*>(w->widget.data())) {
            // Handled before the list messages, since ListMessage does not know it.
            if (msg == EM_SETTEXTLIMIT) {
                w->textLimit = static_cast<SHORT>(SHORT1FROMMP(mp1));
                if (c->isEditable())
                    c->lineEdit()->setMaxLength(std::max<LONG>(0, w->textLimit));
                return MRFROMLONG(TRUE);
            }
            ComboOps ops(c);
            MRESULT r = ListMessage(ops, msg, mp1, mp2, &handled);
            // List messages can change the shown text without a signal reaching the handler, as
            // when insert blocks signals or the current item gets a new text, so it is read again.
            // The window is looked up afresh because a notification sent meanwhile may have led to
            // its destruction.
            if (Wnd* again = Find(hwnd); again && !c->isEditable())
                again->text = Utf8(c->currentText());
            if (handled)
                return r;
        }
        return nullptr;
    case Kind::Notebook: return NotebookProc(w, msg, mp1, mp2);
    case Kind::Slider: return SliderProc(w, msg, mp1, mp2);
    case Kind::SpinButton: return SpinButtonProc(w, msg, mp1, mp2);
    case Kind::Container: return ContainerProc(w, msg, mp1, mp2);
    default: return nullptr;
    }
}

// Finds the siblings from *begin up to, but not including, *end that form ctl's group. With
// WS_GROUP on children 0 and 3 of six, child 1 gives 0 to 3 and child 4 gives 3 to 6. On failure
// the outputs are not written.
bool GroupRange(Wnd* ctl, size_t* begin, size_t* end)
{
    Wnd* parent = Find(ctl->parent);
    if (!parent)
        return false;
    const auto& sib = parent->children;
    auto it = std::find(sib.begin(), sib.end(), ctl->hwnd);
    if (it == sib.end())
        return false;
    size_t pos = static_cast<size_t>(it - sib.begin());
    size_t b = pos;
    // The walk back starts at ctl itself, so a control with WS_GROUP begins its own group. Without
    // any such style before it, the group reaches back to the first child.
    while (b > 0) {
        Wnd* c = Find(sib[b]);
        if (c && (c->style & WS_GROUP))
            break;
        --b;
    }
    // Starts one past ctl, since its own WS_GROUP opens this group and must not end it.
    size_t e = pos + 1;
    while (e < sib.size()) {
        Wnd* c = Find(sib[e]);
        if (c && (c->style & WS_GROUP))
            break;
        ++e;
    }
    *begin = b;
    *end = e;
    return true;
}

// A static text's mnemonic moves the focus to the control that follows it.
void SetupMnemonicBuddies(Wnd* dialog)
{
    const auto& sib = dialog->children;
    // Written as i + 1 < size so that the last child, which has no follower, is left out and an
    // empty list does not wrap around.
    for (size_t i = 0; i + 1 < sib.size(); ++i) {
        Wnd* c = Find(sib[i]);
        if (!c || c->kind != Kind::Static || !(c->style & DT_MNEMONIC) || c->text.find('~') == std::string::npos)
            continue;
        auto* label = qobject_cast<QLabel*>(c->widget.data());
        Wnd* next = Find(sib[i + 1]);
        if (!label || !next || !next->widget)
            continue;
        // Replaces the text without tildes that ApplyText had set; the label needs the marked
        // letter for the buddy to work.
        label->setText(MnemonicText(c->text));
        label->setBuddy(next->widget);
    }
}

// Call this when all children exist, because groups and buddies follow from the order of the
// siblings.
void SetupRadioGroups(Wnd* dialog)
{
    SetupMnemonicBuddies(dialog);
    for (HWND child : dialog->children) {
        Wnd* c = Find(child);
        if (!IsRadio(c) || PrimaryButtonStyle(c) != BS_AUTORADIOBUTTON)
            continue;
        auto* radio = qobject_cast<QAbstractButton*>(c->widget.data());
        // The first automatic radio button of a range makes the group for all of them, so the
        // others are found grouped already and skipped.
        if (!radio || radio->group())
            continue;
        size_t begin = 0, end = 0;
        if (!GroupRange(c, &begin, &end))
            continue;
        // Owned by the dialog's widget, which deletes it.
        auto* group = new QButtonGroup(dialog->widget);
        group->setExclusive(true);
        for (size_t i = begin; i < end; ++i) {
            Wnd* member = Find(dialog->children[i]);
            // Radio buttons that are not automatic stay out, because their owner sets their state.
            if (IsRadio(member) && PrimaryButtonStyle(member) == BS_AUTORADIOBUTTON)
                if (auto* b = qobject_cast<QAbstractButton*>(member->widget.data()))
                    group->addButton(b);
        }
    }
}

// Takes the same path as a click by the user, including the notification to the owner. Qt ignores
// the call on a disabled button.
void ClickButton(Wnd* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w->widget.data()))
        b->click();
}

}  // namespace pmq
