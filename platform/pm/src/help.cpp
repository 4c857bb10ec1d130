// The help manager: help instances load a help library of panels and a help table, and show
// panels in a help window of their own.
#include "help.h"

#include <QtGui/QFont>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QVBoxLayout>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace pmq {
namespace {

// Panel ids read from a library lie in 1 to 0xFFFF, so ids from 0x10000 up can't collide with
// them. Show() relies on this order: an id at or above this one goes to SystemPanel() and a lower
// one is looked up in the instance's panels.
constexpr ULONG HelpOnHelpPanel = 0x10000;  // the help manager's own panels, outside 16 bits
constexpr ULONG KeysHelpPanel = 0x10001;
constexpr ULONG ContentsPanel = 0x10002;
// The bound makes the walks end even if parent and owner links form a loop.
constexpr int MaxWalk = 64;  // parents and owners followed at most

struct Panel {
    std::string title;
    std::string text;
};

// One row of the help table, three 16-bit words in resource order. ExtendedPanel() matches
// windowId against a frame's id and answers extPanel.
struct TableEntry {
    USHORT windowId;
    USHORT subtableId;
    USHORT extPanel;
};

// The state of one help instance, owned by HelpState and keyed by the handle of its
// "#helpinstance" window. The panels and the table are filled before it is registered; the window
// is built at the first Show().
struct Instance {
    std::string title;
    bool showPanelId = false;
    std::map<ULONG, Panel> panels;
    std::vector<TableEntry> table;
    // Null until the first Show(), and null again if Qt deletes the widget. heading and body are
    // children of this window, so they may be used only while it is not null.
    QPointer<QWidget> window;
    QLabel* heading = nullptr;
    QTextBrowser* body = nullptr;
    ULONG shown = 0;
    bool blocked = false;  // a modal window holds the help window's input back
};

// Follows whether a modal window blocks the help window.
class BlockWatch : public QObject {
public:
    // The help window is the parent, so the filter dies with it. WM_DESTROY deletes that window
    // before the instance, which keeps inst_ valid for the life of the filter.
    BlockWatch(Instance* inst, QObject* parent) : QObject(parent), inst_(inst) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::WindowBlocked)
            inst_->blocked = true;
        else if (e->type() == QEvent::WindowUnblocked)
            inst_->blocked = false;
        // The event is only observed; returning true would keep it from the window.
        return false;
    }

private:
    Instance* inst_;
};

struct HelpState {
    std::map<HWND, std::unique_ptr<Instance>> instances;
    std::map<HWND, HWND> associations;  // window -> instance
};

// The state is allocated once and never freed, so no static destructor runs over widgets at exit,
// when the QApplication may already be gone.
HelpState& H()
{
    static HelpState* state = new HelpState;
    return *state;
}

Instance* InstanceOf(HWND hinst)
{
    auto it = H().instances.find(hinst);
    return it == H().instances.end() ? nullptr : it->second.get();
}

// The directory of the running executable, or "." when the link can't be read.
std::string ProgramDir()
{
    char path[4096];
    // readlink() writes no terminating zero, so one byte of the buffer is held back for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (slash)
        *slash = '\0';
    return path;
}

// The cast to unsigned char matters: tolower() is undefined for negative values, which bytes above
// 0x7F have where char is signed.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Readable(const std::string& path)
{
    std::ifstream in(path);
    return in.good();
}

// A name with a slash is used as it stands, with no search. A bare name is tried beside the
// program first, then in the share directory, in each place as written and then in lower case:
// "HELP.HLP" is also found as "help.hlp". Returns an empty string when nothing can be read.
std::string FindLibrary(const char* name)
{
    if (!name || !*name)
        return {};
    std::string n = name;
    if (n.find('/') != std::string::npos)
        return Readable(n) ? n : std::string();
    const std::string dir = ProgramDir();
    for (const std::string& base : {dir, dir + "/../share/burndeck"})
        for (const std::string& candidate : {n, Lower(n)})
            if (Readable(base + "/" + candidate))
                return base + "/" + candidate;
    return {};
}

void TrimBlankLines(std::string* text)
{
    while (!text->empty() && text->back() == '\n')
        text->pop_back();
    size_t first = text->find_first_not_of('\n');
    text->erase(0, first == std::string::npos ? text->size() : first);
}

// A panel line: ".panel", blanks, a decimal id of 1 to 65535, blanks, the title.
bool ParsePanelLine(const std::string& line, ULONG* id, std::string* title)
{
    // The caller has already matched ".panel", whose six characters are skipped here. ".panel 12
    // Main window" gives id 12 and the title "Main window"; ".panels 12" fails at the blank test.
    const char* p = line.c_str() + 6;
    if (*p != ' ' && *p != '\t')
        return false;
    while (*p == ' ' || *p == '\t')
        ++p;
    // strtoul() would accept a sign, so a digit is demanded first.
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(p, &end, 10);
    // A number too large for strtoul() comes back as ULONG_MAX and fails the range test too. The
    // end of the line may follow the id directly, which leaves the title empty.
    if (v == 0 || v > 0xFFFF || (*end != ' ' && *end != '\t' && *end != '\0'))
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    *id = static_cast<ULONG>(v);
    *title = end;
    return true;
}

// The lines of a paragraph flow together (the help window wraps them); a blank line ends a
// paragraph and a line that begins with a blank or a tab stands on a line of its own.
std::string Flow(const std::vector<std::string>& lines)
{
    // For example, the lines "a", "b", "", "c", " d" become "a b", an empty line, "c", and " d" on
    // its own line.
    std::string out;
    bool paragraph = false;
    for (const std::string& line : lines) {
        if (line.empty()) {
            // Blank lines before the first text are dropped, several in a row count as one, and
            // trailing ones leave no trace because the break is added only with the next line of
            // text.
            paragraph = !out.empty();
            continue;
        }
        if (out.empty())
            out = line;
        else if (paragraph)
            out += "\n\n" + line;
        else if (line[0] == ' ' || line[0] == '\t')
            out += "\n" + line;
        else
            out += " " + line;
        paragraph = false;
    }
    return out;
}

std::atomic<PmHelpTranslator> helpTranslator{nullptr};

// The text in the user's language, paragraph by paragraph; a paragraph without a translation
// keeps its own.
std::string Translated(const std::string& context, const std::string& text)
{
    // Loaded once into a local, so the null test and the calls below use the same function even if
    // another is set meanwhile.
    PmHelpTranslator translate = helpTranslator.load();
    if (!translate || text.empty())
        return text;
    std::string out;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find("\n\n", at);
        if (end == std::string::npos)
            end = text.size();
        const std::string paragraph = text.substr(at, end - at);
        const char* found = translate(context.c_str(), paragraph.c_str());
        if (!out.empty())
            out += "\n\n";
        out += found ? found : paragraph;
        // Steps over the two newlines. For "a\n\nb", of size 4, the paragraphs start at 0 and 3;
        // then at becomes 6 and the loop ends.
        at = end + 2;
    }
    return out;
}

// Fills panels and returns 0, or an HMERR code. After a failure panels may be partly filled, so
// the caller must discard them. Translation happens here, once, so a translator set later does not
// change panels already loaded.
ULONG LoadLibrary(const std::string& path, std::map<ULONG, Panel>* panels)
{
    std::ifstream in(path);
    if (!in)
        return HMERR_NO_LIBRARY;
    std::string line;
    std::map<ULONG, std::vector<std::string>> texts;
    // Points into texts; std::map keeps its elements in place when others are inserted.
    std::vector<std::string>* current = nullptr;
    while (std::getline(in, line)) {
        // Takes off the carriage return of files with CR LF line ends; otherwise their blank lines
        // would not be empty for Flow().
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(".panel", 0) == 0) {
            ULONG id = 0;
            std::string title;
            // One malformed panel line or a repeated id rejects the whole library. A line starting
            // with "#" is a comment only before the first panel; later it is panel text.
            if (!ParsePanelLine(line, &id, &title) || panels->count(id))
                return HMERR_BAD_LIBRARY;
            (*panels)[id].title = title;
            current = &texts[id];
        } else if (current) {
            current->push_back(line);
        } else if (!line.empty() && line[0] != '#') {
            return HMERR_BAD_LIBRARY;  // text before the first panel
        }
    }
    if (in.bad())
        return HMERR_NO_LIBRARY;
    // Done after reading, since Flow() needs all the lines of a panel. The context passed to the
    // translator is "panel 12" for panel 12.
    for (auto& [id, panel] : *panels) {
        const std::string context = "panel " + std::to_string(id);
        panel.title = Translated(context, panel.title);
        panel.text = Translated(context, Flow(texts[id]));
    }
    return panels->empty() ? HMERR_BAD_LIBRARY : 0;
}

// The table must be given as a resource id: 0xFFFF in the high word, the id in the low one, so
// 0xFFFF0064 names resource 100.
bool LoadTable(HMODULE module, ULONG packed, std::vector<TableEntry>* table)
{
    if ((packed >> 16) != 0xFFFF)
        return false;
    const ResourceEntry* r = PmFindResource(module, RT_HELPTABLE, packed & 0xFFFF);
    if (!r || !r->data)
        return false;
    const auto* words = static_cast<const USHORT*>(r->data);
    size_t count = r->size / sizeof(USHORT);
    // Rows end at a zero window id or where fewer than three words are left. With 7 words, rows
    // start at 0 and 3, and the seventh word is not read as a row. An empty table still counts as
    // loaded.
    for (size_t i = 0; i + 2 < count && words[i] != 0; i += 3)
        table->push_back({words[i], words[i + 1], words[i + 2]});
    return true;
}

// Called only while inst->window is null. Closing the window merely hides it, Qt's default, so the
// next Show() uses it again.
void BuildWindow(Instance* inst)
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setWindowTitle(QString::fromUtf8(inst->title.c_str()));
    auto* layout = new QVBoxLayout(window);
    inst->heading = new QLabel(window);
    QFont bold = inst->heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    inst->heading->setFont(bold);
    inst->body = new QTextBrowser(window);
    layout->addWidget(inst->heading);
    layout->addWidget(inst->body);
    window->resize(420, 300);
    window->installEventFilter(new BlockWatch(inst, window));
    inst->window = window;
}

// A help window stays usable beside a modal dialog or message box, as the help of that
// dialog must be: a window that belongs to the modal one (its transient child) is not blocked.
void PlaceHelpUnder(Instance* inst, QWidget* modal)
{
    // A widget has a windowHandle() only once its native window exists, so Show() calls this after
    // show().
    if (!inst->window || !inst->window->isVisible() || !modal || !modal->windowHandle())
        return;
    if (QWindow* help = inst->window->windowHandle())
        help->setTransientParent(modal->windowHandle());
}

Panel SystemPanel(Instance* inst, ULONG id)
{
    if (id == HelpOnHelpPanel)
        return {"Using help",
                "The help window shows one panel of the program's help.\n\n"
                "Press F1 in a window to see the help for that window. Close the help window "
                "with its close button."};
    if (id == KeysHelpPanel)
        return {"Keys help",
                "F1\tHelp for the window that has the focus\n"
                "Enter\tThe default button of a dialog\n"
                "Escape\tCancels a dialog\n"
                "Tab\tThe next control"};
    // Any other id gives the contents: the panel titles, one to a line, in order of panel id.
    Panel contents{"Contents", ""};
    for (const auto& [pid, panel] : inst->panels)
        contents.text += panel.title + "\n";
    TrimBlankLines(&contents.text);
    return contents;
}

// Shows one panel and returns 0, or an HMERR code. An unknown panel is refused before the window
// is touched, so whatever it showed stays.
ULONG Show(HWND hinst, ULONG id)
{
    Instance* inst = InstanceOf(hinst);
    if (!inst)
        return HMERR_BAD_PARAMETER;
    Panel panel;
    if (id >= HelpOnHelpPanel) {
        panel = SystemPanel(inst, id);
    } else {
        auto it = inst->panels.find(id);
        if (it == inst->panels.end())
            return HMERR_NO_PANEL;
        panel = it->second;
    }
    if (!inst->window)
        BuildWindow(inst);
    QString heading = QString::fromUtf8(panel.title.c_str());
    // With panel ids on, panel 12 titled "Print" is headed "Print (12)". The help manager's own
    // panels get no number.
    if (inst->showPanelId && id < HelpOnHelpPanel)
        heading = QStringLiteral("%1 (%2)").arg(heading).arg(id);
    inst->heading->setText(heading);
    inst->body->setPlainText(QString::fromUtf8(panel.text.c_str()));
    inst->shown = id;
    inst->window->show();
    // Covers a modal window that is already up; KeepHelpUsableBeside() covers help that was open
    // before.
    PlaceHelpUnder(inst, QApplication::activeModalWidget());
    inst->window->raise();
    inst->window->activateWindow();
    return 0;
}

// The next window of the walk: the parent, or for a top-level window its owner.
HWND NextInWalk(Wnd* w)
{
    if (w->parent && w->parent != HWND_DESKTOP && Find(w->parent))
        return w->parent;
    return w->owner;
}

// Finds the instance a window uses, its own or one inherited along the walk. An association whose
// instance is gone is passed over and the walk goes on. Returns 0 when there is none.
HWND AssociatedInstance(HWND hwnd)
{
    Wnd* w = Find(hwnd);
    for (int i = 0; w && i < MaxWalk; ++i) {
        auto it = H().associations.find(w->hwnd);
        if (it != H().associations.end() && InstanceOf(it->second))
            return it->second;
        w = Find(NextInWalk(w));
    }
    return 0;
}

// The extended help panel of the nearest frame or dialog on the walk that the table lists.
ULONG ExtendedPanel(Instance* inst, HWND hwnd)
{
    Wnd* w = Find(hwnd);
    for (int i = 0; w && i < MaxWalk; ++i) {
        // A frame the table doesn't list doesn't end the walk, so a dialog without a row falls
        // back to its owner's help. A listed row with extPanel 0 does end it, and ShowExtended()
        // then reports HMERR_NO_WINDOW.
        if (w->kind == Kind::Frame)
            for (const TableEntry& e : inst->table)
                if (e.windowId == w->id)
                    return e.extPanel;
        w = Find(NextInWalk(w));
    }
    return 0;
}

// The window that extended help is about: the active window when it uses this instance,
// else the first window associated with it.
HWND ActiveWindowFor(HWND hinst)
{
    if (QWidget* active = QApplication::activeWindow())
        if (HWND h = HwndOfWidget(active); h && AssociatedInstance(h) == hinst)
            return h;
    // The map is ordered by handle, so "first" means the lowest handle. Find() skips entries whose
    // window no longer exists.
    for (const auto& [window, instance] : H().associations)
        if (instance == hinst && Find(window))
            return window;
    return 0;
}

ULONG ShowExtended(HWND hinst, HWND about)
{
    Instance* inst = InstanceOf(hinst);
    if (!inst)
        return HMERR_BAD_PARAMETER;
    ULONG panel = ExtendedPanel(inst, about);
    return panel ? Show(hinst, panel) : HMERR_NO_WINDOW;
}

// The window procedure of the help instance window, whose handle is also the key of the instance.
// The help messages return 0 or an HMERR code.
MRESULT HelpInstanceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case HM_DISPLAY_HELP:
        if (SHORT1FROMMP(mp2) != HM_RESOURCEID)
            return MRFROMLONG(HMERR_BAD_PARAMETER);
        // A zero mp1 asks for help on using help instead of a panel of the library.
        return MRFROMLONG(static_cast<LONG>(Show(hwnd, mp1 ? SHORT1FROMMP(mp1) : HelpOnHelpPanel)));
    case HM_EXT_HELP: return MRFROMLONG(static_cast<LONG>(ShowExtended(hwnd, ActiveWindowFor(hwnd))));
    case HM_KEYS_HELP: return MRFROMLONG(static_cast<LONG>(Show(hwnd, KeysHelpPanel)));
    case HM_HELP_CONTENTS: return MRFROMLONG(static_cast<LONG>(Show(hwnd, ContentsPanel)));
    case WM_DESTROY: {
        auto it = H().instances.find(hwnd);
        if (it != H().instances.end()) {
            // The window goes first, since its BlockWatch holds a plain pointer to the instance.
            // The associations are dropped as well, so none refers to the dead handle.
            delete it->second->window.data();
            H().instances.erase(it);
        }
        std::erase_if(H().associations, [hwnd](const auto& a) { return a.second == hwnd; });
        return nullptr;
    }
    default: return nullptr;
    }
}

}  // namespace

// True only if a panel was really shown; no instance, no table row and a missing panel all give
// false.
bool HelpForWindow(HWND hwnd)
{
    HWND hinst = AssociatedInstance(hwnd);
    return hinst && ShowExtended(hinst, hwnd) == 0;
}

// The outputs are written only when this returns true. The title is the heading as displayed, with
// the panel id in it if the instance shows ids.
bool ShownHelp(HWND helpInstance, ULONG* panelId, std::string* title, std::string* text)
{
    Instance* inst = InstanceOf(helpInstance);
    if (!inst || !inst->window || !inst->window->isVisible())
        return false;
    *panelId = inst->shown;
    *title = inst->heading->text().toUtf8().toStdString();
    *text = inst->body->toPlainText().toUtf8().toStdString();
    return true;
}

void KeepHelpUsableBeside(QWidget* modal)
{
    for (auto& [hinst, inst] : H().instances)
        PlaceHelpUnder(inst.get(), modal);
}

bool HelpBlocked(HWND helpInstance)
{
    Instance* inst = InstanceOf(helpInstance);
    return inst && inst->blocked;
}

// Null for an unknown handle and until the first panel has been shown.
QWidget* HelpWindow(HWND helpInstance)
{
    Instance* inst = InstanceOf(helpInstance);
    return inst ? inst->window.data() : nullptr;
}

}  // namespace pmq

using namespace pmq;

void PmSetHelpTranslator(PmHelpTranslator translate) { helpTranslator.store(translate); }

// Returns the new handle, or 0 with the reason in init->ulReturnCode, which is 0 on success. The
// instance is registered last, so a failed load leaves no window and no entry behind.
HWND WinCreateHelpInstance(HAB, HELPINIT* init)
{
    if (!init)
        return 0;
    return OnGui<HWND>(0, [&]() -> HWND {
        auto inst = std::make_unique<Instance>();
        std::string path = FindLibrary(init->pszHelpLibraryName);
        init->ulReturnCode = path.empty() ? HMERR_NO_LIBRARY : LoadLibrary(path, &inst->panels);
        if (init->ulReturnCode)
            return 0;
        if (!LoadTable(init->hmodHelpTableModule, init->phtHelpTable, &inst->table)) {
            init->ulReturnCode = HMERR_NO_HELP_TABLE;
            return 0;
        }
        inst->title = init->pszHelpWindowTitle ? init->pszHelpWindowTitle : "Help";
        inst->showPanelId = init->fShowPanelId == CMIC_SHOW_PANEL_ID;
        Wnd* w = NewWnd(Kind::Custom, "#helpinstance", 0, 0, 0, 0);
        w->proc = HelpInstanceProc;
        // Moving the unique_ptr leaves the Instance at the same address.
        H().instances[w->hwnd] = std::move(inst);
        return w->hwnd;
    });
}

// The instance and its associations are not removed here but in the WM_DESTROY case of
// HelpInstanceProc().
BOOL WinDestroyHelpInstance(HWND helpInstance)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        if (!InstanceOf(helpInstance))
            return FALSE;
        DestroyWindowTree(helpInstance);
        return TRUE;
    });
}

BOOL WinAssociateHelpInstance(HWND helpInstance, HWND hwnd)
{
    return OnGui<BOOL>(FALSE, [&]() -> BOOL {
        if (!Find(hwnd))
            return FALSE;
        // A zero instance removes the window's own association, and succeeds even if it had none.
        // The window may still inherit an instance from a parent or owner.
        if (!helpInstance) {
            H().associations.erase(hwnd);
            return TRUE;
        }
        if (!InstanceOf(helpInstance))
            return FALSE;
        H().associations[hwnd] = helpInstance;
        return TRUE;
    });
}

HWND WinQueryHelpInstance(HWND hwnd)
{
    return OnGui<HWND>(0, [&]() -> HWND { return AssociatedInstance(hwnd); });
}
