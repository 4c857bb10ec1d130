// Container in details view: records and columns, removal, selection, End key, help.
#include <cstddef>
#include <cstring>
#include <string>

#include "pm/pmtestsys.h"
#include "pm_fixture.h"

namespace {

// A record like the title set list's: a number, a name pointing at its own buffer, a size, a time.
struct Row {
    // Has to come first: the container deals in pointers to the core, and Append and Query cast
    // them to a whole Row.
    MINIRECORDCORE core;
    ULONG number;
    // The CFA_STRING column reads this pointer, so the text must live as long as the record.
    // Pointing it into buffer ensures that, but a copied Row would still point at the buffer of
    // the first.
    const char* name;
    ULONG size;
    CTIME time;
    char buffer[32];
};

constexpr USHORT ID_CNR = 1111;

class PmContainer : public PmAllControlsTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PmAllControlsTest::SetUp());
        cnr = WinCreateWindow(dlg, WC_CONTAINER, "", WS_VISIBLE | CCS_SINGLESEL | CCS_MINIRECORDCORE, 10, 10, 400, 150,
                              dlg, HWND_TOP, ID_CNR, nullptr, nullptr);
        ASSERT_NE(cnr, 0u);
        WinShowWindow(dlg, TRUE);
        AddColumns();
    }
    void AddColumns()
    {
        struct Col {
            const char* title;
            ULONG data;
            ULONG offset;
        };
        const Col cols[] = {
            {"VTS", CFA_ULONG | CFA_CENTER | CFA_SEPARATOR | CFA_HORZSEPARATOR, offsetof(Row, number)},
            {"Name", CFA_STRING | CFA_LEFT | CFA_SEPARATOR | CFA_HORZSEPARATOR, offsetof(Row, name)},
            {"Size (MB)", CFA_ULONG | CFA_HORZSEPARATOR, offsetof(Row, size)},
            {"Time", CFA_TIME | CFA_CENTER, offsetof(Row, time)},
            {"Outside", CFA_ULONG, sizeof(Row) + 64},  // beyond the record: shown empty
        };
        // One call returns all five columns as a linked list, filled by following pNextFieldInfo.
        // Their order in cols gives the column numbers that Cell takes, from 0 for "VTS" to 4 for
        // "Outside".
        auto* first =
            static_cast<FIELDINFO*>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(std::size(cols)), nullptr));
        ASSERT_NE(first, nullptr);
        firstField = first;
        FIELDINFO* fi = first;
        for (const Col& c : cols) {
            fi->pTitleData = c.title;
            fi->flData = c.data | CFA_FIREADONLY;
            fi->flTitle = CFA_FITITLEREADONLY;
            fi->offStruct = c.offset;
            fi = fi->pNextFieldInfo;
        }
        FIELDINFOINSERT fii{sizeof fii, nullptr, TRUE, static_cast<ULONG>(std::size(cols))};
        EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, first, &fii)), 5);
        CNRINFO info{sizeof info, CV_DETAIL | CA_DETAILSVIEWTITLES, nullptr, 0, 0};
        // CMA_FLWINDOWATTR limits the change to the view flags; the zeros in the other fields are
        // not applied.
        EXPECT_TRUE(LONGFROMMR(WinSendMsg(cnr, CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR))));
    }
    // Adds a record at the end of the list; null if allocating or inserting it fails. The
    // container supplies the core by itself, so only the bytes of Row beyond it are asked for.
    // Names longer than 31 characters are cut to fit the buffer.
    Row* Append(ULONG number, const char* name, ULONG size)
    {
        auto* r = static_cast<Row*>(
            WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(Row) - sizeof(MINIRECORDCORE)), MPFROMSHORT(1)));
        if (!r)
            return nullptr;
        r->number = number;
        std::snprintf(r->buffer, sizeof r->buffer, "%s", name);
        r->name = r->buffer;
        r->size = size;
        r->time = CTIME{9, 5, 7, 0};
        RECORDINSERT ri{sizeof ri, CMA_END, nullptr, TRUE, 0, 1};
        if (LONGFROMMR(WinSendMsg(cnr, CM_INSERTRECORD, r, &ri)) <= 0)
            return nullptr;
        return r;
    }
    // Rows and columns count from zero, and row -1 is the line of titles. The text starts as "?",
    // so a query that writes nothing is not mistaken for an empty cell.
    std::string Cell(LONG row, LONG column)
    {
        char text[128] = "?";
        EXPECT_TRUE(PmTestContainerCell(cnr, row, column, sizeof text, text));
        return text;
    }
    // CMA_FIRST and CMA_LAST take null for from. CMA_NEXT and CMA_PREV step from that record, and
    // a step past the last one gives null, which ends a walk through the list.
    Row* Query(void* from, USHORT cmd)
    {
        return static_cast<Row*>(WinSendMsg(cnr, CM_QUERYRECORD, from, MPFROM2SHORT(cmd, CMA_ITEMORDER)));
    }
    // Returns the number of records left, or -1 if r is not in the container. The default flags
    // free the record, so r must not be read afterwards.
    LONG Remove(Row* r, USHORT flags = CMA_FREE | CMA_INVALIDATE)
    {
        MINIRECORDCORE* list[] = {&r->core};
        return LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, list, MPFROM2SHORT(1, flags)));
    }
    Row* Selected()
    {
        return static_cast<Row*>(
            WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, MPFROMLONG(CMA_FIRST), MPFROMSHORT(CRA_SELECTED)));
    }
    HWND cnr = 0;
    FIELDINFO* firstField = nullptr;
};

TEST_F(PmContainer, RecordsAppearInOrderWithTheirColumns)
{
    Row* a = Append(1, "/video/a01.mpg", 700);
    Row* b = Append(2, "/video/b01.mpg", 1500);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const char* titles[] = {"VTS", "Name", "Size (MB)", "Time", "Outside"};
    for (LONG col = 0; col < 5; ++col)
        EXPECT_EQ(Cell(-1, col), titles[col]);
    EXPECT_EQ(Cell(0, 0), "1");
    EXPECT_EQ(Cell(0, 1), "/video/a01.mpg");
    EXPECT_EQ(Cell(1, 2), "1500");
    EXPECT_NE(Cell(0, 3).find("05"), std::string::npos);  // 9:05:07 in the system's format
    EXPECT_NE(Cell(0, 3).find("07"), std::string::npos);
    EXPECT_EQ(Cell(0, 4), "");
    EXPECT_EQ(Query(nullptr, CMA_FIRST), a);
    EXPECT_EQ(Query(a, CMA_NEXT), b);
    EXPECT_EQ(Query(b, CMA_NEXT), nullptr);
    EXPECT_EQ(Query(b, CMA_PREV), a);
    EXPECT_EQ(Query(nullptr, CMA_LAST), b);

    // A changed text shows after CM_INVALIDATERECORD.
    std::snprintf(a->buffer, sizeof a->buffer, "%s", "/video/c01.mpg");
    a->size = 3;
    MINIRECORDCORE* list[] = {&a->core};
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(cnr, CM_INVALIDATERECORD, list, MPFROM2SHORT(1, CMA_TEXTCHANGED))));
    EXPECT_EQ(Cell(0, 1), "/video/c01.mpg");
    EXPECT_EQ(Cell(0, 2), "3");

    // A record that is not in the container cannot be removed, nor one inserted twice.
    auto* loose = static_cast<Row*>(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(sizeof(Row)), MPFROMSHORT(1)));
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(Remove(loose), -1);
    RECORDINSERT ri{sizeof ri, CMA_END, nullptr, TRUE, 0, 1};
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_INSERTRECORD, a, &ri)), 0);
    // loose never entered the container, so no removal will free it and it has to be freed by
    // hand.
    MINIRECORDCORE* free[] = {&loose->core};
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(cnr, CM_FREERECORD, free, MPFROMSHORT(1))));
}

TEST_F(PmContainer, ListCappedAt512SurvivesRemovingTheFirstOf513)
{
    char name[32];
    for (ULONG i = 1; i <= 513; ++i) {
        if (i == 513) {
            Row* first = Query(nullptr, CMA_FIRST);
            ASSERT_NE(first, nullptr);
            // Holds back painting across the removal and the insertion; the call with 0 after the
            // loop releases it.
            WinLockWindowUpdate(HWND_DESKTOP, cnr);
            EXPECT_EQ(Remove(first), 511);
        }
        std::snprintf(name, sizeof name, "line %u", i);
        ASSERT_NE(Append(i, name, i), nullptr);
    }
    WinLockWindowUpdate(HWND_DESKTOP, 0);
    CNRINFO info{};
    WinSendMsg(cnr, CM_QUERYCNRINFO, &info, MPFROMLONG(sizeof info));
    EXPECT_EQ(info.cRecords, 512u);
    EXPECT_EQ(Query(nullptr, CMA_FIRST)->number, 2u);
    EXPECT_EQ(Query(nullptr, CMA_LAST)->number, 513u);
    EXPECT_EQ(Cell(0, 1), "line 2");
    EXPECT_EQ(Cell(511, 1), "line 513");
    PmTestPump(20);  // paints the list after the removal

    // Removing all with count 0 frees every record.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE))), 0);
    EXPECT_EQ(Query(nullptr, CMA_FIRST), nullptr);
}

TEST_F(PmContainer, SeveralRecordsGoInOneRemovalWhereverTheyStandAndInWhateverOrder)
{
    std::vector<Row*> rows;
    char name[32];
    for (ULONG i = 0; i < 8; ++i) {
        std::snprintf(name, sizeof name, "row %u", i);
        rows.push_back(Append(i, name, i));
        ASSERT_NE(rows.back(), nullptr);
    }
    // Two runs and a single record, named out of order and one of them twice.
    MINIRECORDCORE* list[] = {&rows[6]->core, &rows[0]->core, &rows[1]->core,
                              &rows[3]->core, &rows[4]->core, &rows[0]->core};
    // The six entries name five different records, so 8 - 5 = 3 are left. Counting rows[0] twice
    // would give 2.
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, list, MPFROM2SHORT(6, CMA_FREE | CMA_INVALIDATE))), 3);
    std::vector<ULONG> left;
    for (Row* r = Query(nullptr, CMA_FIRST); r; r = Query(r, CMA_NEXT))
        left.push_back(r->number);
    EXPECT_EQ(left, (std::vector<ULONG>{2, 5, 7}));
    EXPECT_EQ(Cell(1, 1), "row 5");
    // A list that names a record not in the container removes nothing.
    MINIRECORDCORE* stale[] = {&rows[2]->core, &rows[0]->core};
    EXPECT_EQ(LONGFROMMR(WinSendMsg(cnr, CM_REMOVERECORD, stale, MPFROM2SHORT(2, CMA_FREE))), -1);
    // rows[2] stood first in the refused list and is still there, so the list is checked as a
    // whole before a record is taken out.
    EXPECT_EQ(Query(nullptr, CMA_FIRST), rows[2]);
}

TEST_F(PmContainer, SelectionIsFoundByItsEmphasisAndStaysSingle)
{
    Row* rows[3] = {Append(1, "a", 1), Append(2, "b", 2), Append(3, "c", 3)};
    EXPECT_EQ(Selected(), nullptr);
    ASSERT_TRUE(PmTestClickRecord(cnr, 1));
    EXPECT_EQ(Selected(), rows[1]);
    EXPECT_FALSE(g_rec.Of(WM_CONTROL).empty());
    EXPECT_EQ(SHORT2FROMMP(g_rec.Of(WM_CONTROL).back().mp1), CN_EMPHASIS);

    EXPECT_TRUE(LONGFROMMR(WinSendMsg(cnr, CM_SETRECORDEMPHASIS, rows[2], MPFROM2SHORT(TRUE, CRA_SELECTED))));
    EXPECT_EQ(Selected(), rows[2]);
    // Searching on from rows[2] finds no further selected record, so the new selection has
    // replaced the clicked one instead of joining it.
    EXPECT_EQ(WinSendMsg(cnr, CM_QUERYRECORDEMPHASIS, rows[2], MPFROMSHORT(CRA_SELECTED)), nullptr);
    EXPECT_FALSE(rows[1]->core.flRecordAttr & CRA_SELECTED);

    // The selected record removed: nothing is selected any more.
    Remove(rows[2]);
    EXPECT_EQ(Selected(), nullptr);
}

TEST_F(PmContainer, ColumnsGoWhereTheirInsertionSays)
{
    struct Case {
        const char* title;
        FIELDINFO* after;  // CMA_FIRST as a pointer, a column, or nullptr for the end
        LONG expectedIndex;
    };
    // The place of insertion is a pointer field that also takes the constant CMA_FIRST, hence the
    // cast.
    auto* atStart = reinterpret_cast<FIELDINFO*>(static_cast<std::uintptr_t>(CMA_FIRST));
    // The cases build on each other: five columns become six, seven, then eight, hence index 7 for
    // the last. The final order is first, VTS, after VTS, Name, Size (MB), Time, Outside, last.
    const Case cases[] = {{"after VTS", firstField, 1}, {"first", atStart, 0}, {"last", nullptr, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto* fi = static_cast<FIELDINFO*>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(1), nullptr));
        ASSERT_NE(fi, nullptr);
        fi->pTitleData = c.title;
        fi->flData = CFA_ULONG;
        FIELDINFOINSERT fii{sizeof fii, c.after, TRUE, 1};
        ASSERT_GT(LONGFROMMR(WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, fi, &fii)), 0);
        EXPECT_EQ(Cell(-1, c.expectedIndex), c.title);
    }
    EXPECT_EQ(Cell(-1, 1), "VTS");  // pushed on by the column put first
    EXPECT_EQ(Cell(-1, 2), "after VTS");
}

// Changes are painted together once a frame; a window drawn on demand in between still shows them.
TEST_F(PmContainer, RecordsShowInARenderingRightAfterTheirInsertion)
{
    CNRINFO info{sizeof info, CV_DETAIL, nullptr, 0, 0};  // no titles: the first record is on top
    WinSendMsg(cnr, CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));
    PmTestPump(50);
    RECTL r{};
    ASSERT_TRUE(WinQueryWindowRect(cnr, &r));
    auto darkPixels = [&] {
        int dark = 0;
        // y grows upwards, so the samples start 4 below the top edge and go down over six lines,
        // with 28 points on each.
        for (LONG y = r.yTop - 4; y > r.yTop - 16; y -= 2)
            for (LONG x = 4; x < 60; x += 2) {
                ULONG rgb = 0xFFFFFF;
                // Dark means that both low bytes, blue and green, are below half of their range. A
                // pixel that cannot be read is not counted.
                if (PmTestPixel(cnr, x, y, &rgb) && (rgb & 0xFF) < 0x80 && ((rgb >> 8) & 0xFF) < 0x80)
                    ++dark;
            }
        return dark;
    };
    ASSERT_EQ(darkPixels(), 0);  // empty
    // No PmTestPump may come between this and the count: it would give the pending paint a chance
    // to run, and the pixels would no longer show that drawing on demand includes the new record.
    Append(88888888, "name", 1);
    EXPECT_GT(darkPixels(), 0);
}

TEST_F(PmContainer, EndKeyScrollsToTheLastRecord)
{
    char name[16];
    for (ULONG i = 0; i < 100; ++i) {
        std::snprintf(name, sizeof name, "%u", i);
        Append(i, name, i);
    }
    PmTestPump(20);
    // The last row has to be out of sight at first, or finding it shown after the key would prove
    // nothing.
    ASSERT_FALSE(PmTestContainerRowShown(cnr, 99));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(cnr, WM_CHAR, MPFROMSH2CH(KC_VIRTUALKEY, 1, 0), MPFROM2SHORT(0, VK_END))));
    PmTestPump(20);
    EXPECT_TRUE(PmTestContainerRowShown(cnr, 99));
}

TEST_F(PmContainer, ShortColumnsTakeOnlyTheRoomTheirTitleAndRecordsNeed)
{
    // A one-digit column stays narrower than one whose title is longer, leaving its room to the
    // columns that show long texts.
    ASSERT_TRUE(Append(7, "/video/holidays/day01.mpg", 2));
    PmTestPump(50);
    // Both columns hold a single digit, 7 and 2, so the difference in width comes from their
    // titles, "VTS" against "Size (MB)".
    LONG number = PmTestContainerColumnWidth(cnr, 0);
    LONG size = PmTestContainerColumnWidth(cnr, 2);
    ASSERT_GT(number, 0);
    EXPECT_LT(number, size);
    EXPECT_EQ(Cell(0, 0), "7");
}

TEST_F(PmContainer, ALastColumnOfShortTextsKeepsRoomBesideALongName)
{
    // As the title set list: a path far wider than the container, then a short word.
    HWND list = WinCreateWindow(dlg, WC_CONTAINER, "", WS_VISIBLE | CCS_MINIRECORDCORE, 10, 170, 400, 120, dlg,
                                HWND_TOP, ID_CNR + 1, nullptr, nullptr);
    ASSERT_NE(list, 0u);
    // Begins with the core, as Row does, but owns no text: name points into a string of the test,
    // use at literals.
    struct Named {
        MINIRECORDCORE core;
        const char* name;
        const char* use;
    };
    auto* fields = static_cast<FIELDINFO*>(WinSendMsg(list, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(2), nullptr));
    ASSERT_NE(fields, nullptr);
    fields->pTitleData = "Name";
    fields->flData = CFA_STRING | CFA_SEPARATOR | CFA_FIREADONLY;
    fields->offStruct = offsetof(Named, name);
    fields->pNextFieldInfo->pTitleData = "Used";
    fields->pNextFieldInfo->flData = CFA_STRING | CFA_FIREADONLY;
    fields->pNextFieldInfo->offStruct = offsetof(Named, use);
    FIELDINFOINSERT fii{sizeof fii, nullptr, TRUE, 2};
    ASSERT_EQ(LONGFROMMR(WinSendMsg(list, CM_INSERTDETAILFIELDINFO, fields, &fii)), 2);
    CNRINFO info{sizeof info, CV_DETAIL | CA_DETAILSVIEWTITLES, nullptr, 0, 0};
    WinSendMsg(list, CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));
    // Every length from a short name to one wider than the list: none may cut the short word.
    std::string name;
    Named* rows[2] = {};
    for (int i = 0; i < 2; ++i) {
        rows[i] = static_cast<Named*>(
            WinSendMsg(list, CM_ALLOCRECORD, MPFROMLONG(sizeof(Named) - sizeof(MINIRECORDCORE)), MPFROMSHORT(1)));
        ASSERT_NE(rows[i], nullptr);
        rows[i]->name = "";
        rows[i]->use = i == 0 ? "as is" : "converted";
        RECORDINSERT ri{sizeof ri, CMA_END, nullptr, TRUE, 0, 1};
        ASSERT_GT(LONGFROMMR(WinSendMsg(list, CM_INSERTRECORD, rows[i], &ri)), 0);
    }
    // The path adds 25 fixed characters, so the names run from 33 to 115 characters in steps of
    // two, 42 layouts in all.
    for (std::size_t length = 8; length <= 90; length += 2) {
        name = "/home/someone/Videos/" + std::string(length, 'x') + ".mp4";
        // Assigning to name may move its storage, so the pointers are set again before the
        // container is told to read them.
        for (Named* row : rows)
            row->name = name.c_str();
        // A null list with count 0 stands for all records.
        WinSendMsg(list, CM_INVALIDATERECORD, nullptr, MPFROM2SHORT(0, CMA_TEXTCHANGED));
        PmTestPump(30);
        ASSERT_TRUE(PmTestContainerCellShownWhole(list, 1, 1)) << "\"converted\" is cut beside a name of " << length;
    }
    // Without this the loop could pass in a list wide enough for both columns, where nothing has
    // to give way.
    EXPECT_FALSE(PmTestContainerCellShownWhole(list, 1, 0)) << "the longest name gave way";
    // The records point into name, so they are freed while it still exists and before their window
    // goes.
    WinSendMsg(list, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE));
    WinDestroyWindow(list);
}

TEST_F(PmContainer, F1OnTheContainerTellsItsOwner)
{
    Append(1, "a", 1);
    WinSetFocus(HWND_DESKTOP, cnr);
    // Taking the focus may send notifications of its own; clearing after it leaves what the key
    // causes.
    g_rec.Clear();
    ASSERT_TRUE(PmTestKey(cnr, VK_F1));
    std::vector<Seen> controls = g_rec.Of(WM_CONTROL);
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(SHORT1FROMMP(controls[0].mp1), ID_CNR);
    EXPECT_EQ(SHORT2FROMMP(controls[0].mp1), CN_HELP);
    // The request reaches the owner as CN_HELP inside WM_CONTROL. A WM_HELP besides would ask for
    // help a second time.
    EXPECT_TRUE(g_rec.Of(WM_HELP).empty());
}

}  // namespace
