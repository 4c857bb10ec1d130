// The lines of the burning tools that the bridges read.
#pragma once

// growisofs: "   15302656/4700372992 ( 0.3%) @3.3x, remaining 25:34 RBU 100.0% UBU   2.4%".
// Gives the percentage (0 to 100) in tenths.
bool ReadGrowisofsProgress(const char* line, int* tenths);

// growisofs, once the data are all out: "builtin_dd: 2295104*2KB out @ average 3.9x1352KBps".
bool IsGrowisofsDataDone(const char* line);

// dvd+rw-format: "* blanking 12.3%" or "* formatting 12.3%". Gives the whole percentage.
bool ReadFormatProgress(const char* line, int* percent);

// Messages of dvd+rw-tools that report a failure begin ":-(" or ":-[".
bool IsToolComplaint(const char* line);

// dvd+rw-mediainfo reports a drive it cannot open as "<node>: unable to open: <reason>".
bool IsOpenFailure(const char* line);

// What cdrskin -minfo tells of the loaded medium.
// The disc states as cdrskin numbers them.
enum CdrskinDiscStatus {
    kCdrskinUnknown = -1,
    kCdrskinBlank = 1,
    kCdrskinNoDisc = 2,
    kCdrskinAppendable = 3,
    kCdrskinFull = 4
};

struct CdrskinMedia {
    int statusLine = kCdrskinUnknown;  // from "cdrskin: status N ..."
    char statusText[160] = {};         // what that line says in quotes, or else after N
    int diskStatus = kCdrskinUnknown;  // from "disk status:  empty", "incomplete/appendable", ...
    bool isDvd = false;                // "Mounted media type:" names a DVD
};

void ReadCdrskinLine(const char* line, CdrskinMedia* media);
// The status line when there was one, else the disk status.
int CdrskinStatus(const CdrskinMedia& media);

// cdrskin while writing: "Track 01:   12 of  700 MB written (fifo 100%) [buf  99%]   4.0x.".
bool ReadCdrskinProgress(const char* line, unsigned* doneMb, unsigned* totalMb);
