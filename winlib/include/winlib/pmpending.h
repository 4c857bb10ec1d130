// Window-system messages, flags and records that the library needs before the window system
// declares them itself (notebook, slider, spin button, help manager). Each block moves into
// platform/pm when the control it belongs to is built there; this header then shrinks to
// nothing and goes away. Nothing outside winlib/ includes it.
#pragma once

#include "pm/pm.h"

// ---- values fixed by the program's own use of the controls --------------------------------

// Notebook messages.
constexpr ULONG BKM_CALCPAGERECT = 0x0353;
constexpr ULONG BKM_INSERTPAGE = 0x0355;
constexpr ULONG BKM_TURNTOPAGE = 0x0357;
constexpr ULONG BKM_SETDIMENSIONS = 0x035E;
constexpr ULONG BKM_SETPAGEWINDOWHWND = 0x0360;
constexpr ULONG BKM_SETSTATUSLINETEXT = 0x0361;
constexpr ULONG BKM_SETTABTEXT = 0x0363;
constexpr ULONG BKM_SETNOTEBOOKCOLORS = 0x0364;

// Notebook page attributes (BKM_INSERTPAGE) and tab kinds (BKM_SETDIMENSIONS).
constexpr USHORT BKA_STATUSTEXTON = 0x0001;
constexpr USHORT BKA_MAJOR = 0x0040;
constexpr USHORT BKA_MINOR = 0x0080;
constexpr USHORT BKA_AUTOPAGESIZE = 0x0100;
constexpr USHORT BKA_LAST = 0x0002;
constexpr USHORT BKA_MAJORTAB = 1;
constexpr USHORT BKA_MINORTAB = 2;

// Notebook colour slots (mp2 of BKM_SETNOTEBOOKCOLORS).
constexpr ULONG BKA_BACKGROUNDPAGECOLORINDEX = 1;
constexpr ULONG BKA_BACKGROUNDMAJORCOLORINDEX = 3;
constexpr ULONG BKA_BACKGROUNDMINORCOLORINDEX = 5;

// Notebook notifications (high word of mp1 of WM_CONTROL); mp2 points to PAGESELECTNOTIFY.
constexpr USHORT BKN_PAGESELECTED = 130;
constexpr USHORT BKN_PAGESELECTEDPENDING = 134;

struct PAGESELECTNOTIFY {
    HWND hwndBook;
    ULONG ulPageIdCur;
    ULONG ulPageIdNew;   // the owner clears it to cancel a pending turn
};

// Slider.
constexpr ULONG SLM_SETSLIDERINFO = 0x0371;
constexpr USHORT SMA_SHAFTDIMENSIONS = 0;
constexpr USHORT SMA_SHAFTPOSITION = 1;
constexpr USHORT SMA_SLIDERARMPOSITION = 3;
constexpr USHORT SMA_INCREMENTVALUE = 1;
constexpr ULONG SDA_RIBBONSTRIP = 1;
constexpr ULONG SDA_SLIDERSHAFT = 2;

// Slider control data (12 bytes): increments and pixel spacing of both scales.
struct SLDCDATA {
    ULONG cbSize;
    USHORT usScale1Increments;
    USHORT usScale1Spacing;
    USHORT usScale2Increments;
    USHORT usScale2Spacing;
};
static_assert(sizeof(SLDCDATA) == 12);

// Spin button.
constexpr ULONG SPBM_QUERYVALUE = 0x0205;
constexpr ULONG SPBM_SETLIMITS = 0x0207;
constexpr ULONG SPBM_SETCURRENTVALUE = 0x0208;
constexpr USHORT SPBQ_ALWAYSUPDATE = 1;

// Help manager.
constexpr ULONG HM_DISPLAY_HELP = 0x0222;
constexpr ULONG HM_EXT_HELP = 0x0223;
constexpr ULONG HM_HELP_CONTENTS = 0x022B;
constexpr ULONG HM_KEYS_HELP = 0x022C;
constexpr USHORT HM_RESOURCEID = 0;
constexpr ULONG CMIC_HIDE_PANEL_ID = 0;

// ---- our own choices until the window system fixes them ------------------------------------

// Window parameters (WM_SETWINDOWPARAMS); only the control data part is used here.
constexpr ULONG WPM_CTLDATA = 0x0020;
struct WNDPARAMS {
    ULONG fsStatus;
    ULONG cchText;
    char* pszText;
    ULONG cbPresParams;
    void* pPresParams;
    ULONG cbCtlData;
    void* pCtlData;
};

// Owner-draw request (mp2 of WM_DRAWITEM).
struct OWNERITEM {
    HWND hwnd;
    HPS hps;
    ULONG fsState;
    ULONG fsAttribute;
    ULONG fsStateOld;
    ULONG fsAttributeOld;
    RECTL rclItem;
    LONG idItem;   // which part of the control to draw (SDA_* for a slider)
    ULONG hItem;
};
