// Test seams for the help window and the standard file dialog.
#include "container.h"
#include "filedlg.h"
#include "help.h"
#include "pm/pmtestsys.h"

#include <QtTest/QTest>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QTableView>

using namespace pmq;

// ShownHelp fills the local id, heading and body first, so a failed call leaves panelId and both
// buffers untouched. panelId may be null when the caller does not need it. CopyOut shortens each
// text to its buffer, and the shortened length is not reported back.
BOOL PmTestHelpShown(HWND helpInstance, ULONG* panelId, LONG titleSize, char* title, LONG textSize, char* text)
{
    ULONG id = 0;
    std::string heading, body;
    if (!ShownHelp(helpInstance, &id, &heading, &body))
        return FALSE;
    if (panelId)
        *panelId = id;
    LONG copied = 0;
    CopyOut(heading, titleSize, title, &copied);
    CopyOut(body, textSize, text, &copied);
    return TRUE;
}

BOOL PmTestHelpBlocked(HWND helpInstance) { return HelpBlocked(helpInstance) ? TRUE : FALSE; }

// Grabs the window only while it is visible. The path is read as UTF-8, and FALSE also covers an
// image that could not be saved.
BOOL PmTestRenderHelpPng(HWND helpInstance, const char* path)
{
    QWidget* window = HelpWindow(helpInstance);
    if (!window || !window->isVisible() || !path)
        return FALSE;
    return window->grab().save(QString::fromUtf8(path), "PNG") ? TRUE : FALSE;
}

namespace {

// The container seams below all get their view here. An unknown handle, another kind of window or
// a widget that is not an item view gives null, which each of them turns into its failure value.
QAbstractItemView* ContainerView(HWND hwnd)
{
    Wnd* w = Find(hwnd);
    return w && w->kind == Kind::Container ? qobject_cast<QAbstractItemView*>(w->widget.data()) : nullptr;
}

}  // namespace

// Any negative row reads the column's heading, while rows from 0 up read the record's cell. The
// column is checked first because the heading branch has no index to validate.
BOOL PmTestContainerCell(HWND container, LONG row, LONG column, LONG size, char* text)
{
    QAbstractItemView* view = ContainerView(container);
    if (!view || column < 0 || column >= view->model()->columnCount())
        return FALSE;
    QString s;
    if (row < 0) {
        s = view->model()->headerData(static_cast<int>(column), Qt::Horizontal).toString();
    } else {
        QModelIndex index = view->model()->index(static_cast<int>(row), static_cast<int>(column));
        if (!index.isValid())
            return FALSE;
        s = index.data().toString();
    }
    LONG copied = 0;
    CopyOut(s.toUtf8().toStdString(), size, text, &copied);
    return TRUE;
}

// Unlike PmTestContainerCell there is no heading case here: a negative row gives an invalid index
// and so FALSE. A cell without a tip succeeds with an empty text.
BOOL PmTestContainerCellTip(HWND container, LONG row, LONG column, LONG size, char* text)
{
    QAbstractItemView* view = ContainerView(container);
    if (!view)
        return FALSE;
    QModelIndex index = view->model()->index(static_cast<int>(row), static_cast<int>(column));
    if (!index.isValid())
        return FALSE;
    LONG copied = 0;
    CopyOut(index.data(Qt::ToolTipRole).toString().toUtf8().toStdString(), size, text, &copied);
    return TRUE;
}

BOOL PmTestClickRecord(HWND container, LONG row)
{
    QAbstractItemView* view = ContainerView(container);
    if (!view || !view->isVisible())
        return FALSE;
    QModelIndex index = view->model()->index(static_cast<int>(row), 0);
    if (!index.isValid())
        return FALSE;
    // Scrolling has to come before visualRect, because the rectangle is in viewport coordinates
    // and the click must land inside the viewport.
    view->scrollTo(index);
    QRect r = view->visualRect(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    return TRUE;
}

BOOL PmTestContainerCellColour(HWND container, LONG row, LONG column, ULONG* rgb)
{
    QAbstractItemView* view = ContainerView(container);
    if (!view || !rgb)
        return FALSE;
    QModelIndex index = view->model()->index(static_cast<int>(row), static_cast<int>(column));
    if (!index.isValid())
        return FALSE;
    QVariant foreground = index.data(Qt::ForegroundRole);
    // A cell without a colour of its own reports the view's palette text colour, which is what it
    // is drawn with by default. The mask below drops alpha, so opaque red 0xFFFF0000 comes back as
    // 0xFF0000.
    QColor colour = foreground.isValid() ? foreground.value<QColor>() : view->palette().color(QPalette::Text);
    *rgb = static_cast<ULONG>(colour.rgb() & 0xFFFFFF);
    return TRUE;
}

BOOL PmTestContainerRowShown(HWND container, LONG row)
{
    QAbstractItemView* view = ContainerView(container);
    if (!view)
        return FALSE;
    QModelIndex index = view->model()->index(static_cast<int>(row), 0);
    if (!index.isValid())
        return FALSE;
    QRect r = view->visualRect(index);
    // Only the centre of the row's first cell has to lie inside the viewport, so a row cut off at
    // its edge by less than half still counts as shown.
    return r.isValid() && view->viewport()->rect().contains(r.center()) ? TRUE : FALSE;
}

// -1 stands for failure, since 0 is a possible width. Container views that are not tables have no
// column widths and give -1 too.
LONG PmTestContainerColumnWidth(HWND container, LONG column)
{
    auto* table = qobject_cast<QTableView*>(ContainerView(container));
    if (!table || column < 0 || column >= table->model()->columnCount())
        return -1;
    return table->columnWidth(static_cast<int>(column));
}

BOOL PmTestContainerCellShownWhole(HWND container, LONG row, LONG column)
{
    return pmq::ContainerCellShownWhole(ContainerView(container), static_cast<int>(row), static_cast<int>(column))
        ? TRUE
        : FALSE;
}

// Installs one observer that calls the hook for a shown file dialog and then plays the user's part
// with its answer. A null hook removes the observer. The hook and user are captured by value, so
// whatever user points to must outlive the observer.
void PmTestSetFileDlgHook(PmFileDlgHook hook, void* user)
{
    if (!hook) {
        SetFileDlgObserver(nullptr);
        return;
    }
    SetFileDlgObserver([hook, user](QFileDialog* dialog, const FileDlgShown&) {
        // Read back from the dialog on screen, not from what it was asked to show.
        bool directories = dialog->fileMode() == QFileDialog::Directory;
        std::string title = dialog->windowTitle().toUtf8().toStdString();
        std::string directory = dialog->directory().absolutePath().toUtf8().toStdString();
        // A directory dialog reports an empty pattern. Otherwise the filters are joined with
        // semicolons.
        std::string pattern = directories ? std::string() : dialog->nameFilters().join(';').toUtf8().toStdString();
        // info only borrows the c_str() pointers of the local strings above, so a hook that wants
        // to keep a text must copy it.
        PmFileDlgInfo info{title.c_str(), directory.c_str(), pattern.c_str(), directories, HwndOfWidget(dialog)};
        // The answer is read after the hook has returned, so it must not point into the hook's own
        // locals. Null or an empty string cancels the dialog.
        const char* answer = hook(info, user);
        QDialogButtonBox* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* ok = nullptr;
        if (buttons)
            for (QAbstractButton* b : buttons->buttons())
                if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                    ok = qobject_cast<QPushButton*>(b);
        // Typed into the name field, as a user would (selectFile leaves a focused field alone).
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Without a name field of that object name, selectFile is the fallback.
        if (answer && *answer && name)
            name->setText(QString::fromUtf8(answer));
        else if (answer && *answer)
            dialog->selectFile(QString::fromUtf8(answer));
        // A refused name (OK disabled) cancels, so that a test sees it instead of waiting.
        if (answer && *answer && ok && ok->isEnabled())
            ok->click();
        else
            QMetaObject::invokeMethod(dialog, "reject");
    });
}
