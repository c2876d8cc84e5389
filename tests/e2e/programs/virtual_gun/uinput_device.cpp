/*
 * Makes a uinput device for the gun kinds that are not HID devices. Create declares the event
 * types, axes, keys and identity through ioctls, all before UI_DEV_CREATE. Frame then writes
 * batches of input events, each closed by SYN_REPORT. EventNode finds the device's event node
 * through sysfs, and Destroy removes the device. Each failure in Create calls Destroy and returns
 * false with `error` set.
 */
#include "uinput_device.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool Fail(const char* what, std::string& error) {
    // Reads errno, so it must run right after the call that failed.
    error = std::string(what) + ": " + std::strerror(errno);
    return false;
}

bool SetAxis(int fd, uint16_t code, int32_t minimum, int32_t maximum) {
    uinput_abs_setup setup{};
    setup.code = code;
    setup.absinfo.minimum = minimum;
    setup.absinfo.maximum = maximum;
    return ioctl(fd, UI_ABS_SETUP, &setup) == 0;
}

}  // namespace

bool UinputDevice::Create(const std::string& name, const std::string& phys, uint16_t vendor,
                          uint16_t product, const std::vector<uint16_t>& keys, const GunAxes& axes,
                          bool reverseY, std::string& note, std::string& error) {
    fd_ = open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return Fail("opening /dev/uinput", error);
    bool ok = ioctl(fd_, UI_SET_EVBIT, EV_KEY) == 0 && ioctl(fd_, UI_SET_EVBIT, EV_ABS) == 0 &&
              ioctl(fd_, UI_SET_EVBIT, EV_SYN) == 0 && ioctl(fd_, UI_SET_ABSBIT, ABS_X) == 0 &&
              ioctl(fd_, UI_SET_ABSBIT, ABS_Y) == 0 && ioctl(fd_, UI_SET_PHYS, phys.c_str()) == 0;
    // Once `ok` is false, && skips the remaining ioctls.
    for (uint16_t key : keys) ok = ok && ioctl(fd_, UI_SET_KEYBIT, key) == 0;
    if (!ok) {
        // Fail runs before Destroy so the message shows the failing call's errno, not one left by
        // Destroy's ioctl or close.
        Fail("declaring the uinput gun", error);
        Destroy();
        return false;
    }
    uinput_setup setup{};
    setup.id.bustype = BUS_USB;
    setup.id.vendor = vendor;
    setup.id.product = product;
    // `setup` is zero-initialised and at most sizeof - 1 bytes are copied, so the name stays
    // NUL-terminated.
    std::strncpy(setup.name, name.c_str(), sizeof setup.name - 1);
    if (ioctl(fd_, UI_DEV_SETUP, &setup) != 0 || !SetAxis(fd_, ABS_X, axes.x.minimum, axes.x.maximum)) {
        Fail("setting the uinput gun up", error);
        Destroy();
        return false;
    }
    // A reversed Y passes the maximum as the minimum; for driver axes that gives minimum 32767 and
    // maximum -32768. If the kernel refuses, the note records errno and reverseY becomes false, so
    // Y is set the plain way below.
    if (reverseY && !SetAxis(fd_, ABS_Y, axes.y.maximum, axes.y.minimum)) {
        note = std::string("uinput refused a reversed y (") + std::strerror(errno) + ")";
        reverseY = false;
    }
    // When the reversed Y was accepted, Y is already set and only the creation remains.
    if ((!reverseY && !SetAxis(fd_, ABS_Y, axes.y.minimum, axes.y.maximum)) ||
        ioctl(fd_, UI_DEV_CREATE) != 0) {
        Fail("creating the uinput gun", error);
        Destroy();
        return false;
    }
    return true;
}

std::string UinputDevice::EventNode() const {
    char sysname[64] = {};
    // The sysname names the device's directory under /sys/devices/virtual/input. Asking for one
    // byte less than the zeroed buffer keeps it terminated.
    if (fd_ < 0 || ioctl(fd_, UI_GET_SYSNAME(sizeof sysname - 1), sysname) < 0) return "";
    std::error_code error;
    const std::filesystem::path input = std::filesystem::path("/sys/devices/virtual/input") / sysname;
    // The error_code overload does not throw: a missing directory gives an empty loop, and the
    // function returns "".
    for (const auto& entry : std::filesystem::directory_iterator(input, error)) {
        const std::string name = entry.path().filename().string();
        // rfind at position 0 tests for the "event" prefix.
        if (name.rfind("event", 0) == 0) return name;
    }
    return "";
}

bool UinputDevice::Frame(const std::vector<std::vector<int32_t>>& events, std::string& error) {
    std::vector<input_event> records;
    for (const auto& event : events) {
        input_event record{};
        // Each inner vector must hold at least type, code and value, in that order.
        record.type = static_cast<uint16_t>(event[0]);
        record.code = static_cast<uint16_t>(event[1]);
        record.value = event[2];
        records.push_back(record);
    }
    input_event syn{};
    syn.type = EV_SYN;
    syn.code = SYN_REPORT;
    records.push_back(syn);
    const size_t size = records.size() * sizeof(input_event);
    // The events and the closing SYN_REPORT go out in a single write, so a frame is sent all at
    // once.
    const ssize_t written = write(fd_, records.data(), size);
    if (written == static_cast<ssize_t>(size)) return true;
    error = std::string("writing to /dev/uinput: ") + (written < 0 ? std::strerror(errno) : "short write");
    return false;
}

void UinputDevice::Destroy() {
    if (fd_ < 0) return;
    ioctl(fd_, UI_DEV_DESTROY);
    close(fd_);
    fd_ = -1;
}
