// The container control in details view: records the container allocates (a mini record core
// followed by the caller's bytes), columns described by field infos that point into the record
// by offset, single selection, help notification.
#pragma once

#include "pm/pmdef.h"

#define WC_CONTAINER "#37"

// Container styles.
constexpr ULONG CCS_SINGLESEL = 0x0001;
constexpr ULONG CCS_AUTOPOSITION = 0x0020;
constexpr ULONG CCS_MINIRECORDCORE = 0x0040;
constexpr ULONG CCS_READONLY = 0x0100;

// Messages.
constexpr ULONG CM_ALLOCDETAILFIELDINFO = 0x0331;   // mp1 = count; returns the first FIELDINFO
constexpr ULONG CM_ALLOCRECORD = 0x0332;            // mp1 = caller's bytes, mp2 = count; returns the first record
constexpr ULONG CM_FREEDETAILFIELDINFO = 0x0339;    // mp1 = array of FIELDINFO*, mp2 = count
constexpr ULONG CM_FREERECORD = 0x033A;             // mp1 = array of records, mp2 = count
constexpr ULONG CM_INSERTDETAILFIELDINFO = 0x033C;  // mp1 = first FIELDINFO, mp2 = FIELDINFOINSERT*
constexpr ULONG CM_INSERTRECORD = 0x033D;           // mp1 = first record, mp2 = RECORDINSERT*
constexpr ULONG CM_INVALIDATERECORD = 0x033F;       // mp1 = array of records, mp2 = MPFROM2SHORT(count, CMA_*)
constexpr ULONG CM_QUERYCNRINFO = 0x0341;           // mp1 = CNRINFO*, mp2 = its size
constexpr ULONG CM_QUERYRECORD = 0x0344;          // mp1 = record, mp2 = MPFROM2SHORT(CMA_FIRST/NEXT/..., CMA_ITEMORDER)
constexpr ULONG CM_QUERYRECORDEMPHASIS = 0x0345;  // mp1 = record or CMA_FIRST, mp2 = CRA_SELECTED
constexpr ULONG CM_REMOVERECORD =
    0x034A;                              // mp1 = array of records, mp2 = MPFROM2SHORT(count, CMA_FREE | CMA_INVALIDATE)
constexpr ULONG CM_SETCNRINFO = 0x034D;  // mp1 = CNRINFO*, mp2 = CMA_FLWINDOWATTR | ...
constexpr ULONG CM_SETRECORDEMPHASIS = 0x034E;  // mp1 = record, mp2 = MPFROM2SHORT(on, CRA_SELECTED)
// Shows only the records the filter keeps (mp1 = CNRFILTER, mp2 = its user pointer; a null filter
// shows them all again); records inserted later are filtered too. Returns TRUE.
constexpr ULONG CM_FILTER = 0x0360;
using CNRFILTER = BOOL (*)(const struct MINIRECORDCORE* record, void* user);

// Notifications (high word of WM_CONTROL's mp1).
constexpr USHORT CN_EMPHASIS = 4;
constexpr USHORT CN_ENTER = 7;
// The Delete key was pressed on the container, which does nothing with it itself.
constexpr USHORT CN_KEY = 8;
constexpr USHORT CN_HELP = 12;

// Positions and options of the record messages.
constexpr USHORT CMA_FIRST = 0x0010;  // CM_QUERYRECORD; as mp1 of CM_QUERYRECORDEMPHASIS: from the start
constexpr USHORT CMA_LAST = 0x0020;
constexpr USHORT CMA_NEXT = 0x0100;
constexpr USHORT CMA_PREV = 0x0200;
constexpr USHORT CMA_ITEMORDER = 0x0001;
constexpr USHORT CMA_FREE = 0x0001;
constexpr USHORT CMA_INVALIDATE = 0x0002;
constexpr USHORT CMA_TEXTCHANGED = 0x1000;
constexpr USHORT CMA_NOREPOSITION = 0x0004;
inline void* const CMA_END = reinterpret_cast<void*>(static_cast<std::uintptr_t>(2));  // RECORDINSERT: at the end
inline void* const CMA_TOP = reinterpret_cast<void*>(static_cast<std::uintptr_t>(1));  // at the start

// CM_SETCNRINFO: which fields of CNRINFO to take.
constexpr ULONG CMA_FLWINDOWATTR = 0x0004;
constexpr ULONG CMA_CNRTITLE = 0x0008;

// Record emphasis.
constexpr USHORT CRA_SELECTED = 0x0001;
constexpr USHORT CRA_CURSORED = 0x0004;
// Set by the owner before a record is inserted: its texts are drawn in the alert colour (red).
constexpr ULONG CRA_ALERT = 0x00010000;

// View and window attributes (CNRINFO flWindowAttr).
constexpr ULONG CV_DETAIL = 0x0008;
constexpr ULONG CA_DETAILSVIEWTITLES = 0x0400;
constexpr ULONG CA_CONTAINERTITLE = 0x0200;

// Field info data kinds and attributes (FIELDINFO flData, flTitle).
constexpr ULONG CFA_STRING = 0x0002;         // a char* in the record
constexpr ULONG CFA_ULONG = 0x0004;          // an unsigned 32-bit number
constexpr ULONG CFA_TIME = 0x0010;           // CTIME: hours, minutes, seconds
constexpr ULONG CFA_SEPARATOR = 0x0200;      // a vertical line after the column
constexpr ULONG CFA_HORZSEPARATOR = 0x0400;  // a horizontal line under the column's title
constexpr ULONG CFA_LEFT = 0x0000;
constexpr ULONG CFA_RIGHT = 0x0800;
constexpr ULONG CFA_CENTER = 0x1000;
constexpr ULONG CFA_FIREADONLY = 0x2000;       // the cell cannot be edited
constexpr ULONG CFA_FITITLEREADONLY = 0x4000;  // the title cannot be edited

// The header of every record; the caller's bytes follow it.
struct MINIRECORDCORE {
    ULONG cb;
    ULONG flRecordAttr;
    POINTL ptlIcon;
    MINIRECORDCORE* preccNextRecord;  // the next record of one CM_ALLOCRECORD
    const char* pszIcon;
    HPOINTER hptrIcon;
};
using PMINIRECORDCORE = MINIRECORDCORE*;

// Time of day as a container field holds it.
struct CTIME {
    UCHAR hours;
    UCHAR minutes;
    UCHAR seconds;
    UCHAR ucReserved;
};

struct FIELDINFO {
    ULONG cb;
    ULONG flData;   // CFA_STRING / CFA_ULONG / CFA_TIME, alignment, separators, read-only
    ULONG flTitle;  // alignment of the title, CFA_FITITLEREADONLY
    const char* pTitleData;
    ULONG offStruct;  // offset of the field from the start of the record
    void* pUserData;
    FIELDINFO* pNextFieldInfo;
    ULONG cxWidth;  // 0: as wide as its contents
    // Offset of a `const char*` in the record shown as the cell's tooltip; 0: none (no field of
    // a record lies at 0, where its MINIRECORDCORE is).
    ULONG offTip;
};

struct FIELDINFOINSERT {
    ULONG cb;
    FIELDINFO*
        pFieldInfoOrder;  // the column to insert after; CMA_FIRST (as a pointer) at the start, nullptr at the end
    ULONG fInvalidateFieldInfo;
    ULONG cFieldInfoInsert;
};

struct RECORDINSERT {
    ULONG cb;
    void* pRecordOrder;  // CMA_END or CMA_TOP
    void* pRecordParent;
    ULONG fInvalidateRecord;
    ULONG zOrder;
    ULONG cRecordsInsert;
};

struct CNRINFO {
    ULONG cb;
    ULONG flWindowAttr;  // CV_DETAIL | CA_DETAILSVIEWTITLES
    const char* pszCnrTitle;
    ULONG cRecords;  // answered by CM_QUERYCNRINFO
    ULONG cFields;
};
