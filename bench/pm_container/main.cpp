// Measures, on real widgets (offscreen unless a display is chosen), how fast log-like records
// reach a container in details view that keeps at most 512 records: for each line one record is
// allocated, the first record is removed and freed once the list is full (window updates locked
// meanwhile), and the new record is appended. Two runs: sent from a worker thread while the GUI
// thread sits in its message loop (as a job's log lines arrive), and made on the GUI thread itself.
//
//   bench_pm_container [records]      (default 10000)
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "demo/demo_resources.h"
#include "pm/pm.h"
#include "pm/pmtest.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr ULONG MaxLines = 512;
constexpr USHORT ID_LOG = 1111;
long g_records = 10000;

struct LogRecord {
    MINIRECORDCORE core;
    CTIME time;
    const char* message;
    char text[1];  // the line and its terminating zero follow
};

void SetUpColumns(HWND cnr)
{
    auto* fi = static_cast<FIELDINFO*>(WinSendMsg(cnr, CM_ALLOCDETAILFIELDINFO, MPFROMLONG(2), nullptr));
    fi->pTitleData = "Time";
    fi->flData = CFA_TIME | CFA_CENTER | CFA_SEPARATOR | CFA_HORZSEPARATOR | CFA_FIREADONLY;
    fi->offStruct = offsetof(LogRecord, time);
    FIELDINFO* second = fi->pNextFieldInfo;
    second->pTitleData = "Message";
    second->flData = CFA_STRING | CFA_LEFT | CFA_HORZSEPARATOR | CFA_FIREADONLY;
    second->offStruct = offsetof(LogRecord, message);
    FIELDINFOINSERT fii{sizeof fii, nullptr, TRUE, 2};
    WinSendMsg(cnr, CM_INSERTDETAILFIELDINFO, fi, &fii);
    CNRINFO info{sizeof info, CV_DETAIL | CA_DETAILSVIEWTITLES, nullptr, 0, 0};
    WinSendMsg(cnr, CM_SETCNRINFO, &info, MPFROMLONG(CMA_FLWINDOWATTR));
}

// One log line, as the log page adds it. Returns false when the record could not be made.
bool AddLine(HWND cnr, long i, ULONG* count)
{
    char line[96];
    int n = std::snprintf(line, sizeof line, "STAT: VOBU %ld at %ldMB, 1 PGCs", i, i / 4);
    ULONG extra = static_cast<ULONG>(offsetof(LogRecord, text) - sizeof(MINIRECORDCORE)) + static_cast<ULONG>(n) + 1;
    auto* r =
        static_cast<LogRecord*>(WinSendMsg(cnr, CM_ALLOCRECORD, MPFROMLONG(static_cast<LONG>(extra)), MPFROMSHORT(1)));
    if (!r)
        return false;
    r->time = CTIME{static_cast<UCHAR>(i / 3600 % 24), static_cast<UCHAR>(i / 60 % 60), static_cast<UCHAR>(i % 60), 0};
    std::memcpy(r->text, line, static_cast<size_t>(n) + 1);
    r->message = r->text;
    bool locked = false;
    if (*count >= MaxLines) {
        auto* first = static_cast<MINIRECORDCORE*>(
            WinSendMsg(cnr, CM_QUERYRECORD, nullptr, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
        if (first) {
            locked = WinLockWindowUpdate(HWND_DESKTOP, cnr) != FALSE;
            MINIRECORDCORE* list[] = {first};
            WinSendMsg(cnr, CM_REMOVERECORD, list, MPFROM2SHORT(1, CMA_FREE | CMA_INVALIDATE));
            --*count;
        }
    }
    RECORDINSERT ri{sizeof ri, CMA_END, nullptr, TRUE, 0, 1};
    WinSendMsg(cnr, CM_INSERTRECORD, r, &ri);
    ++*count;
    if (locked)
        WinLockWindowUpdate(HWND_DESKTOP, 0);
    return true;
}

double Append(HWND cnr, ULONG* count)
{
    auto start = Clock::now();
    for (long i = 0; i < g_records; ++i)
        if (!AddLine(cnr, i, count))
            std::fprintf(stderr, "bench_pm_container: record %ld not made\n", i);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Clear(HWND cnr, ULONG* count)
{
    WinSendMsg(cnr, CM_REMOVERECORD, nullptr, MPFROM2SHORT(0, CMA_FREE | CMA_INVALIDATE));
    *count = 0;
}

double FromWorker(HAB hab, HWND dlg, HWND cnr)
{
    double seconds = 0;
    ULONG count = 0;
    std::thread worker([&] {
        HAB whab = WinInitialize(0);
        HMQ whmq = WinCreateMsgQueue(whab, 0);
        seconds = Append(cnr, &count);
        WinPostMsg(dlg, WM_QUIT, nullptr, nullptr);
        WinDestroyMsgQueue(whmq);
        WinTerminate(whab);
    });
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0))
        WinDispatchMsg(hab, &qmsg);
    worker.join();
    Clear(cnr, &count);
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_records = std::max(1L, std::strtol(argv[1], nullptr, 10));
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    demo::RegisterResources();
    HWND dlg = WinLoadDlg(HWND_DESKTOP, 0, nullptr, 0, demo::DLG_ALLCONTROLS, nullptr);
    HWND cnr = WinCreateWindow(dlg, WC_CONTAINER, "", WS_VISIBLE | CCS_SINGLESEL | CCS_MINIRECORDCORE, 8, 8, 460, 260,
                               dlg, HWND_TOP, ID_LOG, nullptr, nullptr);
    if (!dlg || !cnr) {
        std::fprintf(stderr, "bench_pm_container: no container\n");
        return 1;
    }
    SetUpColumns(cnr);
    WinShowWindow(dlg, TRUE);
    PmTestPump(50);

    double worker = FromWorker(hab, dlg, cnr);
    ULONG count = 0;
    double gui = Append(cnr, &count);
    PmTestPump(50);
    std::printf("container appends, capped at %u, %ld records:\n", MaxLines, g_records);
    std::printf("  sent from a worker thread: %.0f records/s\n", static_cast<double>(g_records) / worker);
    std::printf("  on the GUI thread:         %.0f records/s\n", static_cast<double>(g_records) / gui);
    WinDestroyWindow(dlg);
    WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
    return 0;
}
