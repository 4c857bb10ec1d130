// Answers the router's request blocks on Linux SCSI: host adapters from sysfs, device types
// from the devices' sysfs entries, SCSI commands through SG_IO on the device's node.
#pragma once

#include "devices/aspi_driver.h"

struct sg_io_hdr;

class CLinuxAspiDriver : public CAspiDriver {
public:
    // Roots of sysfs and of the device nodes; tests point them at fixture trees.
    explicit CLinuxAspiDriver(const char* sysfsRoot = "/sys", const char* deviceRoot = "/dev");

    bool Open() override;
    void Close() override;
    bool QueryVersion(std::uint16_t* answer) override;
    bool RegisterEvent(CAspiEvent* event, std::uint16_t* answer) override;
    bool RegisterBuffer(unsigned char* buffer, std::size_t size, std::uint16_t* answer) override;
    bool SendSrb(unsigned char* block) override;
    // Every request finishes inside SendSrb, so there is never one to withdraw.
    void CancelSrb(unsigned char*) override {}

protected:
    // The two kernel requests, overridable so that tests can answer for a fixture node.
    virtual int PassThrough(int fd, sg_io_hdr* request);
    virtual int ResetNode(int fd);

private:
    unsigned char CountHostAdapters(unsigned char* block);
    unsigned char ReadDeviceType(unsigned char* block);
    unsigned char ExecuteScsi(unsigned char* block);
    unsigned char Reset(unsigned char* block);
    // The device's sysfs folder, or a file in it when `leaf` is "/name".
    bool DeviceEntry(const unsigned char* block, const char* leaf, char* out, std::size_t size) const;
    int OpenDeviceNode(const unsigned char* block);

    char sysfsRoot_[256] = {};
    char deviceRoot_[256] = {};
    bool open_ = false;
    CAspiEvent* event_ = nullptr;
    unsigned char* buffer_ = nullptr;
    std::size_t bufferSize_ = 0;
};
