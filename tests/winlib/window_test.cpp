// Message routing through chained maps, the mouse capture rule and the private data block.
#include <cstring>
#include <string>
#include <vector>

#include "winlib/window.h"
#include "winlib_fixture.h"

namespace {

// Sends messages directly to windows bound to CWindow-derived objects and checks, through a log of
// handler names and the returned numbers, which handler ran. Each map ends with a link to the map
// of its base class, so a search starts at the most derived map and works down to CWindow's. The
// fixture registers the window class, and CreateBound passes an object along at creation; from
// then on the object lives as long as its window, which the deletion counter confirms. The data
// block and unbound tests use objects on the stack that never get a window.
constexpr ULONG WM_BASE_ONLY = WM_USER + 1;
constexpr ULONG WM_HIDDEN = WM_USER + 2;  // in the base map and, again, in the middle map
constexpr ULONG WM_LEAF_ONLY = WM_USER + 3;
constexpr ULONG WM_UNLISTED = WM_USER + 9;

std::vector<std::string> g_calls;
int g_deleted = 0;

// Three levels of maps above CWindow's.
class Base : public CWindow {
public:
    Base() : CWindow(1, 0, nullptr) {}
    ~Base() override { ++g_deleted; }
    // Virtual, so the search begins with the map of the object's real class even when it is
    // reached through a CWindow pointer.
    const MessageMapEntry* GetMessageMap() const override { return MessageMap; }
    // Tells the unlisted message apart by a result the window system would never give.
    MRESULT DefaultHandler(Message& m) override
    {
        if (m.msg != WM_UNLISTED)
            return CWindow::DefaultHandler(m);
        g_calls.push_back("default");
        return MRFROMLONG(909);
    }
    // Virtual because the map entry names this member: the call through it must end in Leaf's
    // override.
    virtual MRESULT OnBaseOnly(Message&)
    {
        g_calls.push_back("Base::OnBaseOnly");
        return MRFROMLONG(1);
    }
    // Shares its message number with Middle's handler. If this name shows up in the log for a
    // Leaf, the search went past the nearer entry.
    virtual MRESULT OnBaseHidden(Message&)
    {
        g_calls.push_back("Base::OnBaseHidden");
        return MRFROMLONG(2);
    }
    static const MessageMapEntry MessageMap[];
};
// MapEnd carries the link to the next map. Without it, messages listed only by CWindow, such as
// WM_COMMAND, would not be found from here.
const MessageMapEntry Base::MessageMap[] = {
    MapEntry<Base, &Base::OnBaseOnly>(WM_BASE_ONLY),
    MapEntry<Base, &Base::OnBaseHidden>(WM_HIDDEN),
    MapEnd(CWindow::MessageMap),
};

class Middle : public Base {
public:
    const MessageMapEntry* GetMessageMap() const override { return MessageMap; }
    virtual MRESULT OnMiddleHidden(Message&)
    {
        g_calls.push_back("Middle::OnMiddleHidden");
        return MRFROMLONG(3);
    }
    static const MessageMapEntry MessageMap[];
};
// An entry here ends the search, so the one for the same number in Base's map is not reached.
const MessageMapEntry Middle::MessageMap[] = {
    MapEntry<Middle, &Middle::OnMiddleHidden>(WM_HIDDEN),
    MapEnd(Base::MessageMap),
};

// Adds a map of its own and overrides operations that only base maps name.
class Leaf : public Middle {
public:
    const MessageMapEntry* GetMessageMap() const override { return MessageMap; }
    // Leaf's own map has no entry for this. The search finds Base's entry, whose virtual call
    // comes back here.
    MRESULT OnBaseOnly(Message&) override
    {
        g_calls.push_back("Leaf::OnBaseOnly");
        return MRFROMLONG(4);
    }
    // Works the same way two maps further down, since the entry is in CWindow's map.
    MRESULT OnCommand(Message&) override
    {
        g_calls.push_back("Leaf::OnCommand");
        return MRFROMLONG(5);
    }
    virtual MRESULT OnLeafOnly(Message&)
    {
        g_calls.push_back("Leaf::OnLeafOnly");
        return MRFROMLONG(6);
    }
    static const MessageMapEntry MessageMap[];
};
const MessageMapEntry Leaf::MessageMap[] = {
    MapEntry<Leaf, &Leaf::OnLeafOnly>(WM_LEAF_ONLY),
    MapEnd(Middle::MessageMap),
};

// A class without a map of its own: only the override.
class CommandOnly : public CWindow {
public:
    CommandOnly() : CWindow(2, 0, nullptr) {}
    ~CommandOnly() override { ++g_deleted; }
    MRESULT OnCommand(Message&) override
    {
        g_calls.push_back("CommandOnly::OnCommand");
        return MRFROMLONG(7);
    }
};

class WinlibWindow : public WinlibTest {
protected:
    void SetUp() override
    {
        WinlibTest::SetUp();
        g_calls.clear();
        WindowClassInfo info{};
        {
            // Needed only to ask for the class details. The inner block ends its life before the
            // counter is reset; otherwise its destructor would leave g_deleted at 1.
            CommandOnly probe;
            probe.GetClassInfo(info);
        }
        g_deleted = 0;
        // CreateBound and the tests create windows by this literal name, so it has to match what
        // is registered.
        ASSERT_STREQ(info.className, "CWindow");
        ASSERT_EQ(info.windowWords, 4u);
        ASSERT_TRUE(WinRegisterClass(hab, info.className, info.procedure, 0, info.windowWords));
    }

    // A plain window whose object is bound while the window is created.
    HWND CreateBound(CWindow* object)
    {
        // A local record is enough, because the window is sent WM_CREATE before WinCreateWindow
        // returns. The size comes first, as the system expects of creation data.
        CreateParams record{sizeof(CreateParams), object};
        return WinCreateWindow(HWND_DESKTOP, "CWindow", "", 0, 0, 0, 40, 20, 0, HWND_TOP, 1, &record, nullptr);
    }
};

TEST_F(WinlibWindow, LookupIsMostDerivedFirstAndARepeatedNumberHidesTheBaseEntry)
{
    auto* leaf = new Leaf;
    HWND hwnd = CreateBound(leaf);
    ASSERT_NE(hwnd, 0u);
    ASSERT_EQ(leaf->Window, hwnd);

    struct Case {
        ULONG msg;
        const char* handler;
        LONG result;
    };
    const Case cases[] = {
        {WM_LEAF_ONLY, "Leaf::OnLeafOnly", 6},
        {WM_HIDDEN, "Middle::OnMiddleHidden", 3},  // the base map's entry for it is never reached
        {WM_BASE_ONLY, "Leaf::OnBaseOnly", 4},     // found in the base map, runs the override
        {WM_COMMAND, "Leaf::OnCommand", 5},        // CWindow's map, override without an entry
        {WM_UNLISTED, "default", 909},             // no map lists it: the default's result comes back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        // Drops anything logged by the previous case, so the count below covers one message only.
        g_calls.clear();
        MRESULT r = WinSendMsg(hwnd, c.msg, nullptr, nullptr);
        // Exactly one handler may run per message. Being an assertion, it also keeps the next line
        // from indexing an empty log.
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0], c.handler);
        // Each handler returns a number of its own, so this shows that the result travels back to
        // the sender unchanged.
        EXPECT_EQ(LONGFROMMR(r), c.result);
    }
    WinDestroyWindow(hwnd);
    EXPECT_EQ(g_deleted, 1);
}

TEST_F(WinlibWindow, OverrideWithoutMapOfItsOwnStillReceivesItsMessage)
{
    auto* object = new CommandOnly;
    HWND hwnd = CreateBound(object);
    ASSERT_NE(hwnd, 0u);
    MRESULT r = WinSendMsg(hwnd, WM_COMMAND, MPFROMSHORT(42), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    EXPECT_EQ(LONGFROMMR(r), 7);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], "CommandOnly::OnCommand");
    WinDestroyWindow(hwnd);
    EXPECT_EQ(g_deleted, 1);
}

TEST_F(WinlibWindow, CaptureIsTakenOnButtonDownAndReleasedOnlyByItsOwner)
{
    auto* object = new CommandOnly;
    HWND hwnd = CreateBound(object);
    // Has no object bound to it; it serves only as a foreign holder of the capture.
    HWND other = WinCreateWindow(HWND_DESKTOP, "CWindow", "", 0, 50, 0, 40, 20, 0, HWND_TOP, 2, nullptr, nullptr);
    ASSERT_NE(hwnd, 0u);
    ASSERT_NE(other, 0u);

    // A release over a window that never got the capture leaves someone else's capture alone.
    ASSERT_TRUE(WinSetCapture(HWND_DESKTOP, other));
    // No button went down on this window before, so it has nothing to release.
    WinSendMsg(hwnd, WM_BUTTON1UP, nullptr, nullptr);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), other);
    EXPECT_FALSE(object->HasCapture());

    // Pressing the button takes the capture over from the other window.
    WinSendMsg(hwnd, WM_BUTTON1DOWN, nullptr, nullptr);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), hwnd);
    EXPECT_TRUE(object->HasCapture());

    WinSendMsg(hwnd, WM_BUTTON1UP, nullptr, nullptr);
    EXPECT_EQ(WinQueryCapture(HWND_DESKTOP), 0u);
    EXPECT_FALSE(object->HasCapture());
    WinDestroyWindow(hwnd);
    WinDestroyWindow(other);
}

// Answers the question whether it may close with a fixed value and counts its deletion.
class Closable : public CWindow {
public:
    explicit Closable(BOOL allow) : CWindow(4, 0, nullptr), Allow(allow) {}
    ~Closable() override { ++g_deleted; }
    BOOL CanClose() override { return Allow; }
    BOOL Allow;
};

TEST_F(WinlibWindow, CloseIsRefusedWithoutConsentAndDestroysAChildWindow)
{
    HWND parent = WinCreateWindow(HWND_DESKTOP, "CWindow", "", 0, 0, 0, 100, 100, 0, HWND_TOP, 9, nullptr, nullptr);
    ASSERT_NE(parent, 0u);
    struct Case {
        BOOL allow;
        bool survives;
    };
    const Case cases[] = {{FALSE, true}, {TRUE, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allow);
        g_deleted = 0;
        CreateParams record{sizeof(CreateParams), new Closable(c.allow)};
        HWND child = WinCreateWindow(parent, "CWindow", "", 0, 0, 0, 10, 10, parent, HWND_TOP, 5, &record, nullptr);
        ASSERT_NE(child, 0u);
        // The result is null whether the close is refused or carried out, so the outcome has to be
        // read from the window and the deletion count.
        EXPECT_EQ(WinSendMsg(child, WM_CLOSE, nullptr, nullptr), nullptr);
        EXPECT_EQ(WinIsWindow(hab, child) != FALSE, c.survives);
        EXPECT_EQ(g_deleted, c.survives ? 0 : 1);
        // A refused close leaves both the window and its object alive, so they are removed here
        // before the next case.
        if (c.survives)
            WinDestroyWindow(child);
    }
    WinDestroyWindow(parent);
}

TEST_F(WinlibWindow, DataBlockIsAPrivateCopyOrZeros)
{
    const BYTE source[4] = {1, 2, 3, 4};
    struct Case {
        const void* data;
        ULONG size;
    };
    // Covers a block with contents, one with a size but no data, which must read as zeros, and an
    // empty one, which has no block at all.
    const Case cases[] = {{source, 4}, {nullptr, 16}, {nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        CWindow window(3, c.size, c.data);
        ASSERT_EQ(window.GetDataSize(), c.size);
        if (c.size == 0) {
            EXPECT_EQ(window.GetDataBlock(), nullptr);
            continue;
        }
        ASSERT_NE(window.GetDataBlock(), nullptr);
        // A different address shows that the object holds its own copy and doesn't refer to the
        // caller's buffer.
        EXPECT_NE(static_cast<const void*>(window.GetDataBlock()), c.data);
        // Starts as zeros and is overwritten only when there is source data, so one comparison
        // serves both cases.
        std::vector<BYTE> expected(c.size, 0);
        if (c.data)
            std::memcpy(expected.data(), c.data, c.size);
        EXPECT_EQ(std::memcmp(window.GetDataBlock(), expected.data(), c.size), 0);
    }
}

TEST_F(WinlibWindow, UnboundObjectHasNoHandlesAndSendsToNobody)
{
    CommandOnly object;
    EXPECT_EQ(object.Window, 0u);
    EXPECT_EQ(object.Frame, 0u);
    EXPECT_EQ(object.ResourceId, 2u);
    EXPECT_FALSE(object.IsTopLevel());
    // With no window there is no one to send to. The object's own OnCommand must not be called as
    // a substitute; it would return 7 and leave an entry in the log.
    EXPECT_EQ(object.SendMsg(WM_COMMAND, nullptr, nullptr), nullptr);
    EXPECT_TRUE(g_calls.empty());
}

}  // namespace
