// A gun that is no HID device, made through the kernel's /dev/uinput as driver-made and remapped
// guns are: one event node, its keys and absolute axes as declared here, and no report descriptor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gun_report.h"

class UinputDevice {
public:
    UinputDevice() = default;
    UinputDevice(const UinputDevice&) = delete;
    UinputDevice& operator=(const UinputDevice&) = delete;
    ~UinputDevice() { Destroy(); }

    // Creates the device with these keys and absolute X and Y. Y is asked for reversed (its
    // minimum above its maximum, as some drivers declare it) when `reverseY`; where the kernel
    // refuses that, Y gets axes.y as it is and `note` says so. False with `error` set on failure.
    bool Create(const std::string& name, const std::string& phys, uint16_t vendor, uint16_t product,
                const std::vector<uint16_t>& keys, const GunAxes& axes, bool reverseY,
                std::string& note, std::string& error);
    // The event node ("event9") of the device made, from its sysfs name; empty when not found.
    std::string EventNode() const;
    // One frame: the events given, then SYN_REPORT.
    bool Frame(const std::vector<std::vector<int32_t>>& events, std::string& error);
    void Destroy();

private:
    int fd_ = -1;
};
