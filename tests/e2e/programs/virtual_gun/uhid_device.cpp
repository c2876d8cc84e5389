/*
 * Drives one HID device through /dev/uhid. Create opens the file and sends UHID_CREATE2 with the
 * descriptor, and Input sends each report. Serve answers the events the kernel sends back, and
 * Destroy unplugs the device. Input and Create set the stored report that Serve returns for
 * GET_REPORT. Serve keeps opened_ in step with UHID_OPEN and UHID_CLOSE.
 */
#include "uhid_device.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/input.h>
#include <linux/uhid.h>
#include <unistd.h>

namespace {

bool Write(int fd, const uhid_event& event, std::string& error) {
    const ssize_t written = write(fd, &event, sizeof event);
    // Each event is written whole, at sizeof(uhid_event); any shorter write counts as a failure.
    if (written == static_cast<ssize_t>(sizeof event)) return true;
    error = std::string("writing to /dev/uhid: ") + (written < 0 ? std::strerror(errno) : "short write");
    return false;
}

void CopyText(char* to, size_t size, const std::string& text) {
    // Copies at most size - 1 bytes and always ends with a NUL, so a longer text is cut short.
    std::strncpy(to, text.c_str(), size - 1);
    to[size - 1] = '\0';
}

}  // namespace

bool UhidDevice::Create(const UhidIdentity& identity, const std::vector<uint8_t>& descriptor,
                        const std::vector<uint8_t>& initialReport, std::string& error) {
    uhid_event event{};
    // Checked before opening the file, so this failure leaves no file open.
    if (descriptor.size() > sizeof event.u.create2.rd_data) {
        error = "report descriptor too long";
        return false;
    }
    fd_ = open("/dev/uhid", O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        error = std::string("opening /dev/uhid: ") + std::strerror(errno);
        return false;
    }
    event.type = UHID_CREATE2;
    auto& create = event.u.create2;
    CopyText(reinterpret_cast<char*>(create.name), sizeof create.name, identity.name);
    CopyText(reinterpret_cast<char*>(create.phys), sizeof create.phys, identity.phys);
    CopyText(reinterpret_cast<char*>(create.uniq), sizeof create.uniq, identity.serial);
    create.rd_size = static_cast<uint16_t>(descriptor.size());
    create.bus = BUS_USB;
    create.vendor = identity.vendor;
    create.product = identity.product;
    std::memcpy(create.rd_data, descriptor.data(), descriptor.size());
    // Stored so that GET_REPORT has an answer before the first Input.
    lastReport_ = initialReport;
    if (Write(fd_, event, error)) return true;
    // Destroy closes the file and sets fd_ back to -1, so the object can be used for Create again.
    Destroy();
    return false;
}

bool UhidDevice::Input(const std::vector<uint8_t>& report, std::string& error) {
    uhid_event event{};
    event.type = UHID_INPUT2;
    event.u.input2.size = static_cast<uint16_t>(report.size());
    std::memcpy(event.u.input2.data, report.data(), report.size());
    // Stored before the write, so it becomes the GET_REPORT answer even when the write fails.
    lastReport_ = report;
    return Write(fd_, event, error);
}

bool UhidDevice::Serve(std::string& error) {
    uhid_event event{};
    const ssize_t got = read(fd_, &event, sizeof event);
    if (got < 0) {
        // An interrupted read or nothing to read is not an error: returning true lets the caller
        // wait and call again.
        if (errno == EINTR || errno == EAGAIN) return true;
        error = std::string("reading /dev/uhid: ") + std::strerror(errno);
        return false;
    }
    uhid_event answer{};
    switch (event.type) {
    case UHID_OPEN: opened_ = true; return true;
    case UHID_CLOSE: opened_ = false; return true;
    case UHID_GET_REPORT:
        // The input report is the one there is; features and outputs there are none.
        answer.type = UHID_GET_REPORT_REPLY;
        // The reply carries the request's id, which ties it to the request the kernel is waiting
        // on.
        answer.u.get_report_reply.id = event.u.get_report.id;
        // Only input report number 0 gets the stored bytes. Any other type or number, or an empty
        // stored report, gets EIO.
        if (event.u.get_report.rtype == UHID_INPUT_REPORT && event.u.get_report.rnum == 0 &&
            !lastReport_.empty()) {
            answer.u.get_report_reply.size = static_cast<uint16_t>(lastReport_.size());
            std::memcpy(answer.u.get_report_reply.data, lastReport_.data(), lastReport_.size());
        } else {
            answer.u.get_report_reply.err = EIO;
        }
        return Write(fd_, answer, error);
    case UHID_SET_REPORT:
        answer.type = UHID_SET_REPORT_REPLY;
        answer.u.set_report_reply.id = event.u.set_report.id;
        // Every SET_REPORT is refused with EIO.
        answer.u.set_report_reply.err = EIO;
        return Write(fd_, answer, error);
    default: return true;  // START, STOP, OUTPUT: nothing to do
    }
}

void UhidDevice::Destroy() {
    // With fd_ at -1 a second call does nothing, for example the destructor's call after an
    // explicit Destroy.
    if (fd_ < 0) return;
    uhid_event event{};
    event.type = UHID_DESTROY;
    std::string ignored;
    Write(fd_, event, ignored);
    close(fd_);
    fd_ = -1;
    opened_ = false;
}
