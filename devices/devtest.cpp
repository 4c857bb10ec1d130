// The test library's drives and scan driver, which replace the library's weak defaults.
#include "devices/devtest.h"

#include "devices/aspi_scan.h"
#include "devices/cdrom_drive.h"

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

}  // namespace

const CdDriveAccess& DefaultCdDrives() { return Drives(); }
CAspiDriver* DefaultScanDriver() { return g_scanDriver; }

bool SetCdDeviceRoot(const char* root) { return Drives().SetRoot(root); }
const char* CdDeviceRoot() { return Drives().DeviceRoot(); }
void SetCdromRequestFunction(CdromRequestFunction function) { Drives().SetRequest(function); }
void SetScanDriver(CAspiDriver* driver) { g_scanDriver = driver; }
