// The test library's drives and scan driver, which replace the library's weak defaults.
#include "devices/devtest.h"

#include "devices/aspi_scan.h"
#include "devices/cdrom_drive.h"

#include <linux/cdrom.h>

#include <atomic>

namespace {

// A drive folder whose requests a test may answer instead of the kernel.
class TestDrives : public CdDriveAccess {
public:
    bool SetRoot(const char* root) { return folder_.SetRoot(root); }
    void SetRequest(CdromRequestFunction function) { request_ = function; }

    const char* DeviceRoot() const override { return folder_.DeviceRoot(); }
    int Request(int fd, unsigned long request, long argument) const override
    {
        return request_ ? request_(fd, request, argument) : folder_.Request(fd, request, argument);
    }

private:
    CdDriveFolder folder_;
    CdromRequestFunction request_ = nullptr;
};

TestDrives& Drives()
{
    static TestDrives drives;
    return drives;
}

CAspiDriver* g_scanDriver = nullptr;

// The played tray: how many status requests find it empty and loading, and how many it answered.
std::atomic<int> g_emptyPolls{0};
std::atomic<int> g_emptyStatus{CDS_NO_DISC};
std::atomic<int> g_loadingPolls{0};
std::atomic<int> g_trayPolls{0};

int PlayedTrayRequest(int, unsigned long request, long)
{
    if (request != CDROM_DRIVE_STATUS)
        return 0;
    const int poll = g_trayPolls.fetch_add(1);
    const int empty = g_emptyPolls.load();
    if (empty < 0 || poll < empty)
        return g_emptyStatus.load();
    return poll < empty + g_loadingPolls.load() ? CDS_DRIVE_NOT_READY : CDS_DISC_OK;
}

}  // namespace

const CdDriveAccess& DefaultCdDrives() { return Drives(); }
CAspiDriver* DefaultScanDriver() { return g_scanDriver; }

bool SetCdDeviceRoot(const char* root) { return Drives().SetRoot(root); }
const char* CdDeviceRoot() { return Drives().DeviceRoot(); }
void SetCdromRequestFunction(CdromRequestFunction function) { Drives().SetRequest(function); }
void SetScanDriver(CAspiDriver* driver) { g_scanDriver = driver; }

void PlayDriveTray(int emptyPolls, int emptyStatus, int loadingPolls)
{
    g_emptyPolls.store(emptyPolls);
    g_emptyStatus.store(emptyStatus);
    g_loadingPolls.store(loadingPolls);
    g_trayPolls.store(0);
    SetCdromRequestFunction(PlayedTrayRequest);
}

int PlayedTrayPolls() { return g_trayPolls.load(); }

void InsertPlayedDisc()
{
    g_loadingPolls.store(0);
    g_emptyPolls.store(g_trayPolls.load());
}
