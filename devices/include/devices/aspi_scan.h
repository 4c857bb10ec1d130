// Recorder discovery: the CD/DVD devices reachable through the SCSI router, each listed with
// its address and its vendor and product names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devices/aspi_driver.h"

// One scan's connection to the router. A failed opening leaves an object whose requests all
// fail.
class CAspiRouter {
public:
    explicit CAspiRouter(CAspiDriver& driver);
    virtual ~CAspiRouter();
    CAspiRouter(const CAspiRouter&) = delete;
    CAspiRouter& operator=(const CAspiRouter&) = delete;

    bool IsOpen() const { return open_; }
    // Sends a 192-byte block; true when the router finished it with status 1.
    bool ExecuteSrb(unsigned char* block);
    // Number of host adapters, 0 on failure.
    int HostAdapterCount();
    // Peripheral device type, or -1.
    int DeviceType(unsigned hostAdapter, unsigned target, unsigned lun);
    // 0, or -1.
    int ResetDevice(unsigned hostAdapter, unsigned target, unsigned lun);
    // Vendor, product and revision (28 characters, fewer when `text` is smaller) into `text`,
    // terminated; 0, or -1 when two attempts failed (the device is reset after each).
    int InquireDevice(unsigned hostAdapter, unsigned target, unsigned lun, char* text, std::size_t size);

    static constexpr int kWaitMilliseconds = 5000;

private:
    void Release();

    CAspiDriver& driver_;
    bool open_ = false;
    bool driverOpened_ = false;
    CAspiEvent event_;
    unsigned char* buffer_ = nullptr;
};

// Writes one zero-terminated entry "%u,%u,%u  %.8s  %.16s" (address, vendor, product) per
// write-once or CD/DVD device at LUN 0 of targets 0 to 15 of every host adapter, one after
// another into `buffer`; returns the number of entries. An entry that does not fit is left
// out. Without a driver it uses DefaultScanDriver(), or when that is null a Linux driver of
// its own for the scan.
int ScanRecorders(std::size_t size, char* buffer);
int ScanRecorders(CAspiDriver& driver, std::size_t size, char* buffer);

// The driver ScanRecorders uses when it is given none (not owned); the library's definition
// returns null, the real system. A program may link a definition of its own in its place.
CAspiDriver* DefaultScanDriver();
