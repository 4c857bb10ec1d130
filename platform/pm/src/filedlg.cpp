// The standard file dialog on Qt's own (non-native) file dialog, run modally as a window of
// ours so that its hook procedure sees its messages.
#include "filedlg.h"

#include "help.h"
#include "pm/pmstddlg.h"

#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLineEdit>

#include <cstring>
#include <string>
#include <vector>

namespace pmq {
namespace {

FileDlgObserver& Observer()
{
    static FileDlgObserver* observer = new FileDlgObserver;
    return *observer;
}

// OK and Cancel of the toolkit's dialog become WM_COMMAND for the window procedure, which
// decides whether and how the dialog ends.
//
// The toolkit reads a typed name with a '"' in it as a list of quoted names, so a file whose
// name holds a quote could be chosen from the list but not typed. A typed name that names an
// existing entry of the kind asked for is therefore taken as it stands; anything else is left
// to the toolkit (so "a01.mpg" in quotes of its own still names a01.mpg).
class PickerDialog : public QFileDialog {
public:
    explicit PickerDialog(QWidget* parent) : QFileDialog(parent) {}
    HWND hwnd = 0;

    // Call once the options are set: the toolkit builds its widgets with them.
    void WatchTypedName()
    {
        name_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (auto* buttons = findChild<QDialogButtonBox*>()) {
            for (QAbstractButton* b : buttons->buttons())
                if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                    ok_ = b;
        }
        if (!name_ || !ok_)
            return;
        // After the toolkit's own handlers, which have just judged the name by their rule.
        connect(name_, &QLineEdit::textChanged, this, [this] { KeepOkForQuotedName(); });
        ok_->installEventFilter(this);
    }

    // The full path of a typed name with a quote in it, when it names what the picker picks;
    // empty otherwise.
    QString QuotedChoice() const
    {
        if (!name_ || !name_->text().contains(QLatin1Char('"')))
            return QString();
        QString typed = name_->text();
        QString path = QDir::isAbsolutePath(typed) ? typed : directory().absoluteFilePath(typed);
        QFileInfo info(path);
        bool fits = fileMode() == QFileDialog::Directory ? info.isDir()
            : fileMode() == QFileDialog::AnyFile         ? !info.isDir() && info.dir().exists()
                                                         : info.isFile();
        return fits ? QDir::cleanPath(info.absoluteFilePath()) : QString();
    }

    QStringList Chosen() const
    {
        QString quoted = QuotedChoice();
        return quoted.isEmpty() ? selectedFiles() : QStringList{quoted};
    }

    void accept() override
    {
        if (QuotedChoice().isEmpty())
            return QFileDialog::accept();
        done(QDialog::Accepted);
    }
    void done(int result) override
    {
        if (closing_ || !Find(hwnd))
            return QFileDialog::done(result);
        USHORT id = static_cast<USHORT>(result == QDialog::Accepted ? DID_OK : DID_CANCEL);
        CallProc(hwnd, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    }
    // What the Enter key does: the toolkit checks the typed name, then done(Accepted).
    void Accept() { accept(); }
    void Close()
    {
        closing_ = true;
        QFileDialog::done(QDialog::Rejected);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The toolkit judges the name again whenever its list changes; its verdict on a name
        // with quotes is overruled each time.
        if (watched == ok_ && event->type() == QEvent::EnabledChange)
            KeepOkForQuotedName();
        return QFileDialog::eventFilter(watched, event);
    }

private:
    void KeepOkForQuotedName()
    {
        if (ok_ && !ok_->isEnabled() && !QuotedChoice().isEmpty())
            ok_->setEnabled(true);
    }

    bool closing_ = false;
    QPointer<QLineEdit> name_;
    QPointer<QAbstractButton> ok_;
};

bool Inside(const DlgItem& item, const DlgTemplate& t)
{
    return item.x < t.cx && item.y < t.cy && item.x + item.cx > 0 && item.y + item.cy > 0;
}

// A template without a visible file list inside its frame picks directories.
bool PicksDirectories(const DlgTemplate& t)
{
    for (ULONG i = 0; i < t.itemCount; ++i) {
        const DlgItem& item = t.items[i];
        if (item.id == DID_FILES_LB && (item.style & WS_VISIBLE) && Inside(item, t))
            return false;
    }
    return true;
}

// "dir/pattern": the directory (the current one when none is given) and the pattern ("*" when none).
void SplitStart(const char* fullFile, QString* dir, QString* pattern)
{
    QString s = QString::fromUtf8(fullFile);
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!s.isEmpty() && QFileInfo(s).isDir()) {
        *dir = s;
        *pattern = QStringLiteral("*");
        return;
    }
    qsizetype slash = s.lastIndexOf(QLatin1Char('/'));
    *dir = slash < 0 ? QDir::currentPath() : (slash == 0 ? QStringLiteral("/") : s.left(slash));
    *pattern = slash < 0 ? s : s.mid(slash + 1);
    if (pattern->isEmpty())
        *pattern = QStringLiteral("*");
}

MRESULT FileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    Wnd* w = Find(hwnd);
    auto* fd = w ? static_cast<FILEDLG*>(w->user) : nullptr;
    if (fd && fd->pfnDlgProc)
        return fd->pfnDlgProc(hwnd, msg, mp1, mp2);
    return WinDefFileDlgProc(hwnd, msg, mp1, mp2);
}

PickerDialog* PickerOf(Wnd* w) { return w ? dynamic_cast<PickerDialog*>(w->widget.data()) : nullptr; }

// False, with the record untouched, when the chosen name does not fit szFullFile: a cut name
// would be another file or folder than the one the user chose.
bool StoreChoice(PickerDialog* picker, FILEDLG* fd, std::string* path)
{
    QStringList chosen = picker->Chosen();
    std::vector<std::string> paths;
    for (const QString& name : chosen) {
        paths.push_back(QDir::cleanPath(name).toUtf8().toStdString());
        if (paths.back().size() >= sizeof fd->szFullFile) {
            *path = paths.back();
            return false;
        }
        if (!(fd->fl & FDS_MULTIPLESEL))
            break;
    }
    *path = paths.empty() ? std::string() : paths.front();
    LONG copied = 0;
    CopyOut(*path, static_cast<LONG>(sizeof fd->szFullFile), fd->szFullFile, &copied);
    if (fd->fl & FDS_MULTIPLESEL) {
        WinFreeFileDlgList(fd->papszFQFilename);
        fd->papszFQFilename = new char*[paths.size() + 1];
        for (std::size_t i = 0; i < paths.size(); ++i) {
            fd->papszFQFilename[i] = new char[paths[i].size() + 1];
            std::memcpy(fd->papszFQFilename[i], paths[i].c_str(), paths[i].size() + 1);
        }
        fd->papszFQFilename[paths.size()] = nullptr;
        fd->ulFQFCount = static_cast<ULONG>(paths.size());
    }
    return true;
}

void RefuseLongName(HWND hwnd, const std::string& path)
{
    std::string text = "The name is too long (at most " + std::to_string(CCHMAXPATH - 1) + " characters):\n" + path;
    char title[128] = {};
    WinQueryWindowText(hwnd, sizeof title, title);
    WinMessageBox(HWND_DESKTOP, hwnd, text.c_str(), title, 0, MB_OK | MB_ERROR | MB_MOVEABLE);
}

ULONG RunPicker(HWND parent, HWND owner, FILEDLG* fd)
{
    const DlgTemplate* t = nullptr;
    if (fd->fl & FDS_CUSTOM) {
        const ResourceEntry* r = PmFindResource(fd->hMod, RT_DIALOG, fd->usDlgId);
        if (!r || !r->data) {
            fd->lSRC = FDS_ERR_NO_TEMPLATE;
            return 0;
        }
        t = static_cast<const DlgTemplate*>(r->data);
    }
    FileDlgShown shown;
    shown.directoryPicker = t && PicksDirectories(*t);
    shown.title = t && t->title ? PmTranslateText(t->title)
        : fd->pszTitle          ? fd->pszTitle
        : shown.directoryPicker ? "Directory"
                                : "Open";
    QString dir, pattern;
    SplitStart(fd->szFullFile, &dir, &pattern);
    shown.directory = dir.toUtf8().toStdString();
    shown.pattern = shown.directoryPicker ? std::string() : pattern.toUtf8().toStdString();

    Wnd* o = Find(owner);
    // Guarded: should the owner go away while the picker is open, Qt deletes the picker with it.
    QPointer<PickerDialog> picker = new PickerDialog(o && o->widget ? o->widget->window() : nullptr);
    picker->setOption(QFileDialog::DontUseNativeDialog);
    picker->setWindowTitle(QString::fromUtf8(shown.title.c_str()));
    picker->setWindowModality(Qt::ApplicationModal);
    picker->setDirectory(dir);
    if (shown.directoryPicker) {
        picker->setFileMode(QFileDialog::Directory);
        picker->setOption(QFileDialog::ShowDirsOnly);
    } else {
        picker->setFileMode((fd->fl & FDS_SAVEAS_DIALOG)     ? QFileDialog::AnyFile
                                : (fd->fl & FDS_MULTIPLESEL) ? QFileDialog::ExistingFiles
                                                             : QFileDialog::ExistingFile);
        picker->setAcceptMode((fd->fl & FDS_SAVEAS_DIALOG) ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // "a;;b": several filters to choose from, the first one shown.
        picker->setNameFilters(pattern.split(QStringLiteral(";;")));
        if (!pattern.contains(QLatin1Char('*')) && !pattern.contains(QLatin1Char('?')))
            picker->selectFile(pattern);
    }
    if (fd->pszOKButton)
        picker->setLabelText(QFileDialog::Accept, QString::fromUtf8(fd->pszOKButton));
    picker->WatchTypedName();

    Wnd* w = NewWnd(Kind::Frame, WC_FRAME, parent == HWND_DESKTOP ? HWND_DESKTOP : parent,
                    owner == HWND_DESKTOP ? 0 : owner, t ? t->id : 0, WS_VISIBLE);
    HWND hwnd = w->hwnd;
    w->isDialog = true;
    w->modal = true;
    w->proc = FileDlgProc;
    w->user = fd;
    w->text = shown.title;
    picker->hwnd = hwnd;
    AttachWidget(w, picker);
    fd->lReturn = 0;
    CallProc(hwnd, WM_INITDLG, nullptr, fd);
    if (Wnd* again = Find(hwnd); again && !again->dismissed) {
        picker->show();
        KeepHelpUsableBeside(picker);
        picker->raise();
        picker->activateWindow();
        if (const FileDlgObserver& observer = Observer()) {
            QTimer::singleShot(0, picker, [picker, observer, shown] {
                if (picker)
                    observer(picker, shown);
            });
        }
        ModalLoop([hwnd, picker] {
            Wnd* d = Find(hwnd);
            return !picker || !d || d->dismissed;
        });
    }
    if (Find(hwnd)) {
        if (picker)
            picker->Close();
        DestroyWindowTree(hwnd);
    } else if (picker) {
        delete picker.data();
    }
    return hwnd;
}

}  // namespace

void SetFileDlgObserver(FileDlgObserver observer) { Observer() = std::move(observer); }

}  // namespace pmq

using namespace pmq;

HWND WinFileDlg(HWND parent, HWND owner, FILEDLG* fileDlg)
{
    if (!fileDlg || fileDlg->cbSize == 0)
        return 0;
    fileDlg->lSRC = FDS_SUCCESSFUL;
    if (!IsGuiThread() && !ThreadHasQueue()) {
        fileDlg->lSRC = FDS_ERR_BAD_PARAMETER;
        return 0;
    }
    return OnGui<HWND>(0, [&]() -> HWND { return RunPicker(parent, owner, fileDlg); });
}

MRESULT WinDefFileDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    return OnGui<MRESULT>(nullptr, [&]() -> MRESULT {
        Wnd* w = Find(hwnd);
        PickerDialog* picker = PickerOf(w);
        if (!picker)
            return nullptr;
        auto* fd = static_cast<FILEDLG*>(w->user);
        switch (msg) {
        case WM_INITDLG: return MRFROMLONG(FALSE);
        case WM_COMMAND:
            if (SHORT1FROMMP(mp1) == DID_OK) {
                std::string path;
                if (!StoreChoice(picker, fd, &path)) {
                    RefuseLongName(hwnd, path);  // the picker stays open for another choice
                    return nullptr;
                }
                fd->lReturn = DID_OK;
                WinDismissDlg(hwnd, DID_OK);
            } else if (SHORT1FROMMP(mp1) == DID_CANCEL) {
                fd->lReturn = DID_CANCEL;
                WinDismissDlg(hwnd, DID_CANCEL);
            }
            return nullptr;
        case WM_CLOSE:
            CallProc(hwnd, WM_COMMAND, MPFROMSHORT(static_cast<USHORT>(DID_CANCEL)), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
            return nullptr;
        case WM_CHAR: {
            USHORT fs = SHORT1FROMMP(mp1);
            USHORT vk = SHORT2FROMMP(mp2);
            if ((fs & KC_KEYUP) || !(fs & KC_VIRTUALKEY))
                return MRFROMLONG(FALSE);
            if (vk == VK_ESC) {
                CallProc(hwnd, WM_COMMAND, MPFROMSHORT(static_cast<USHORT>(DID_CANCEL)),
                         MPFROM2SHORT(CMDSRC_OTHER, FALSE));
                return MRFROMLONG(TRUE);
            }
            if (vk == VK_ENTER || vk == VK_NEWLINE) {
                picker->Accept();
                return MRFROMLONG(TRUE);
            }
            return MRFROMLONG(FALSE);
        }
        case WM_HELP: HelpForWindow(hwnd); return nullptr;
        default: (void)mp2; return nullptr;
        }
    });
}

void WinFreeFileDlgList(char** list)
{
    if (!list)
        return;
    for (char** name = list; *name; ++name)
        delete[] * name;
    delete[] list;
}
