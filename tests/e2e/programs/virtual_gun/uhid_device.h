// A HID device of our own through the kernel's /dev/uhid: made with UHID_CREATE2, fed with
// UHID_INPUT2, unplugged with UHID_DESTROY (or by closing the file, which the kernel takes as the
// same). The kernel's requests (GET_REPORT, SET_REPORT) wait for an answer; Serve gives them one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct UhidIdentity {
    std::string name;    // the input device's name
    std::string phys;    // its physical path (made unique per gun: it finds the event node)
    std::string serial;  // its "uniq"
    uint16_t vendor = 0;
    uint16_t product = 0;
};

class UhidDevice {
public:
    UhidDevice() = default;
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;
    ~UhidDevice() { Destroy(); }

    // Opens /dev/uhid and creates the device (bus USB); GetReport answers `initialReport` until the
    // first Input. False with `error` set on failure.
    bool Create(const UhidIdentity& identity, const std::vector<uint8_t>& descriptor,
                const std::vector<uint8_t>& initialReport, std::string& error);
    // One input report; `report` is what GetReport answers from then on.
    bool Input(const std::vector<uint8_t>& report, std::string& error);
    // Reads and answers one event of the kernel (call when fd() is readable).
    bool Serve(std::string& error);
    void Destroy();
    int fd() const { return fd_; }
    bool opened() const { return opened_; }

private:
    int fd_ = -1;
    bool opened_ = false;  // some reader has the input device open (UHID_OPEN .. UHID_CLOSE)
    std::vector<uint8_t> lastReport_;
};
