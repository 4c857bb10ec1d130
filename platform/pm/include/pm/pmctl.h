// Notebook, slider and spin button: their classes, styles, messages, notifications and records,
// window parameters and owner drawing, and the template rows that create them.
#pragma once

#include "pm/pmdef.h"
#include "pm/pmres.h"

#define WC_SPINBUTTON "#32"
#define WC_SLIDER "#38"
#define WC_NOTEBOOK "#40"

// ---- window parameters (WM_SETWINDOWPARAMS) -----------------------------------------------

constexpr ULONG WPM_TEXT = 0x0001;
constexpr ULONG WPM_CTLDATA = 0x0020;
struct WNDPARAMS {
    ULONG fsStatus;  // which parts below are set: WPM_*
    ULONG cchText;
    char* pszText;
    ULONG cbPresParams;
    void* pPresParams;
    ULONG cbCtlData;
    void* pCtlData;
};

// ---- owner drawing (mp1 of WM_DRAWITEM: the control id, mp2: the record) ------------------

struct OWNERITEM {
    HWND hwnd;  // the control
    HPS hps;    // draws on the control, origin bottom left
    ULONG fsState;
    ULONG fsAttribute;
    ULONG fsStateOld;
    ULONG fsAttributeOld;
    RECTL rclItem;  // the part's rectangle in the control
    LONG idItem;    // which part: SDA_* for a slider
    ULONG hItem;
};

// ---- notebook -----------------------------------------------------------------------------

// Styles. Major tabs are always on top; the back pages and the binding are not drawn.
constexpr ULONG BKS_BACKPAGESTR = 0x0004;
constexpr ULONG BKS_MAJORTABTOP = 0x0040;
constexpr ULONG BKS_SPIRALBIND = 0x0400;
constexpr ULONG BKS_TABBEDDIALOG = 0x0800;
constexpr ULONG BKS_STATUSTEXTCENTER = 0x2000;
constexpr ULONG BKS_TABTEXTCENTER = 0x8000;

constexpr ULONG BKM_CALCPAGERECT = 0x0353;
constexpr ULONG BKM_QUERYPAGEID = 0x0354;
constexpr ULONG BKM_INSERTPAGE = 0x0355;
constexpr ULONG BKM_QUERYPAGECOUNT = 0x0356;
constexpr ULONG BKM_TURNTOPAGE = 0x0357;
constexpr ULONG BKM_QUERYPAGEWINDOWHWND = 0x0358;
constexpr ULONG BKM_QUERYSTATUSLINETEXT = 0x0359;
constexpr ULONG BKM_QUERYTABTEXT = 0x035A;
constexpr ULONG BKM_SETDIMENSIONS = 0x035E;
constexpr ULONG BKM_SETPAGEWINDOWHWND = 0x0360;
constexpr ULONG BKM_SETSTATUSLINETEXT = 0x0361;
constexpr ULONG BKM_SETTABTEXT = 0x0363;
constexpr ULONG BKM_SETNOTEBOOKCOLORS = 0x0364;

// Page attributes (low word of mp2 of BKM_INSERTPAGE).
constexpr USHORT BKA_STATUSTEXTON = 0x0001;
constexpr USHORT BKA_MAJOR = 0x0040;
constexpr USHORT BKA_MINOR = 0x0080;
constexpr USHORT BKA_AUTOPAGESIZE = 0x0100;
// Where a page goes (high word of mp2 of BKM_INSERTPAGE, relative to the page id in mp1) and
// which page BKM_QUERYPAGEID answers.
constexpr USHORT BKA_LAST = 0x0002;
constexpr USHORT BKA_FIRST = 0x0004;
constexpr USHORT BKA_NEXT = 0x0008;
constexpr USHORT BKA_PREV = 0x0010;
constexpr USHORT BKA_TOP = 0x0020;

// Tab kinds (mp2 of BKM_SETDIMENSIONS).
constexpr USHORT BKA_MAJORTAB = 1;
constexpr USHORT BKA_MINORTAB = 2;

// Colour slots (mp2 of BKM_SETNOTEBOOKCOLORS; mp1 is a colour index).
constexpr ULONG BKA_BACKGROUNDPAGECOLORINDEX = 1;
constexpr ULONG BKA_BACKGROUNDMAJORCOLORINDEX = 3;
constexpr ULONG BKA_BACKGROUNDMINORCOLORINDEX = 5;

// Notifications (high word of mp1 of WM_CONTROL); mp2 points to PAGESELECTNOTIFY.
constexpr USHORT BKN_PAGESELECTED = 130;
constexpr USHORT BKN_PAGESELECTEDPENDING = 134;

struct PAGESELECTNOTIFY {
    HWND hwndBook;
    ULONG ulPageIdCur;
    ULONG ulPageIdNew;  // the owner clears it during BKN_PAGESELECTEDPENDING to cancel the turn
};

// Text of a page (mp2 of BKM_QUERYTABTEXT and BKM_QUERYSTATUSLINETEXT); the answer is the
// length of the whole text.
struct BOOKTEXT {
    char* pString;
    ULONG textLen;  // size of pString, terminator included
};

// ---- slider -------------------------------------------------------------------------------

// Styles. Only horizontal sliders are drawn; a slider that is not read-only follows the mouse.
constexpr ULONG SLS_HORIZONTAL = 0x0000;
constexpr ULONG SLS_SNAPTOINCREMENT = 0x0080;
constexpr ULONG SLS_READONLY = 0x0100;
constexpr ULONG SLS_RIBBONSTRIP = 0x0200;
constexpr ULONG SLS_OWNERDRAW = 0x0400;

constexpr ULONG SLM_QUERYSLIDERINFO = 0x0370;
constexpr ULONG SLM_SETSLIDERINFO = 0x0371;
// What SLM_SETSLIDERINFO / SLM_QUERYSLIDERINFO address (low word of mp1) ...
constexpr USHORT SMA_SHAFTDIMENSIONS = 0;  // mp2: breadth of the shaft in pixels
constexpr USHORT SMA_SHAFTPOSITION = 1;    // mp2: MPFROM2SHORT(x, y) of the shaft's start
constexpr USHORT SMA_SLIDERARMPOSITION = 3;
// ... and, for the arm, how its position is given (high word of mp1).
constexpr USHORT SMA_RANGEVALUE = 0;      // pixels from the start of the shaft
constexpr USHORT SMA_INCREMENTVALUE = 1;  // increment number from 0

// Parts of a slider (idItem of OWNERITEM), drawn in this order.
constexpr LONG SDA_RIBBONSTRIP = 1;
constexpr LONG SDA_SLIDERSHAFT = 2;
constexpr LONG SDA_BACKGROUND = 3;
constexpr LONG SDA_SLIDERARM = 4;

// Notification (high word of mp1 of WM_CONTROL; mp2: the arm position in increments).
constexpr USHORT SLN_CHANGE = 1;

// Slider control data (12 bytes): increments and pixel spacing of both scales; spacing 0 lets
// the slider spread the increments over its width.
struct SLDCDATA {
    ULONG cbSize;
    USHORT usScale1Increments;
    USHORT usScale1Spacing;
    USHORT usScale2Increments;
    USHORT usScale2Spacing;
};
static_assert(sizeof(SLDCDATA) == 12);

// ---- spin button --------------------------------------------------------------------------

constexpr ULONG SPBS_MASTER = 0x0010;
constexpr ULONG SPBS_NUMERICONLY = 0x0002;
constexpr ULONG SPBS_JUSTCENTER = 0x000C;

constexpr ULONG SPBM_SPINUP = 0x0203;
constexpr ULONG SPBM_SPINDOWN = 0x0204;
constexpr ULONG SPBM_QUERYVALUE = 0x0205;
constexpr ULONG SPBM_QUERYLIMITS = 0x0206;
constexpr ULONG SPBM_SETLIMITS = 0x0207;
constexpr ULONG SPBM_SETCURRENTVALUE = 0x0208;

// How SPBM_QUERYVALUE treats the typed text (high word of mp2).
constexpr USHORT SPBQ_UPDATEIFVALID = 0;
constexpr USHORT SPBQ_ALWAYSUPDATE = 1;
constexpr USHORT SPBQ_DONOTUPDATE = 3;

constexpr USHORT SPBN_UPARROW = 0x020A;
constexpr USHORT SPBN_DOWNARROW = 0x020B;
constexpr USHORT SPBN_CHANGE = 0x020D;

// ---- template rows ------------------------------------------------------------------------

constexpr DlgItem DlgNotebook(USHORT id, SHORT x, SHORT y, SHORT cx, SHORT cy, ULONG extra = 0)
{
    return DlgControl(WC_NOTEBOOK, id, "", x, y, cx, cy, WS_VISIBLE | WS_TABSTOP | extra);
}
// Give the scale with .withData(&sldcdata, sizeof sldcdata).
constexpr DlgItem DlgSlider(USHORT id, SHORT x, SHORT y, SHORT cx, SHORT cy, ULONG extra = 0)
{
    return DlgControl(WC_SLIDER, id, "", x, y, cx, cy, WS_VISIBLE | SLS_HORIZONTAL | extra);
}
constexpr DlgItem DlgSpinButton(USHORT id, SHORT x, SHORT y, SHORT cx, SHORT cy, ULONG extra = 0)
{
    return DlgControl(WC_SPINBUTTON, id, "", x, y, cx, cy,
                      WS_VISIBLE | WS_TABSTOP | SPBS_MASTER | SPBS_NUMERICONLY | extra);
}
