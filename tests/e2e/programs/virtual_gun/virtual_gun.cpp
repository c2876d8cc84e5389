// A light gun for the end-to-end tests: a USB absolute pointer made through /dev/uhid, driven by
// commands on standard input (gun_command.h), each answered by one line on standard output:
// "ok <command>" once its reports are in the kernel's queue, or "error <why>".
//
//     virtual_gun [--name NAME] [--vid HEX] [--pid HEX] [--serial TEXT]
//                 [--range MIN:MAX] [--x-range MIN:MAX] [--y-range MIN:MAX] [--wait SECONDS]
//
// "stream" answers "ok <command> sent=N ms=T": the reports it sent and how long that took. When the
// gun's input device is opened by its first reader, or closed by its last, it says "device open"
// or "device closed" (the kernel tells the HID device so).
// Defaults: "Lumtrax Test Gun 1", 1209:0001, serial LTG0001, both axes 0..32767. On start it
// prints "gun event=/dev/input/eventN hid=<HID id> x=MIN..MAX y=MIN..MAX" (the ranges as the
// kernel reports them for the event node) once the node is there, or "error ..." and exits 1.
// On "quit", end of input, SIGTERM, SIGINT or SIGHUP it unplugs the gun and exits 0.
// Needs root (or access to /dev/uhid) and the uhid, hid-generic and evdev drivers.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <time.h>

#include <csignal>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "event_node.h"
#include "gun_command.h"
#include "gun_report.h"
#include "uhid_device.h"

namespace {

struct Options {
    UhidIdentity identity{"Lumtrax Test Gun 1", "", "LTG0001", 0x1209, 0x0001};
    GunAxes axes;
    int waitSeconds = 10;
};

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool ParseRange(const char* text, AxisRange& range) {
    char* end = nullptr;
    errno = 0;
    const long long minimum = std::strtoll(text, &end, 10);
    if (end == text || *end != ':') return false;
    const char* second = end + 1;
    const long long maximum = std::strtoll(second, &end, 10);
    if (end == second || *end != '\0' || errno != 0) return false;
    if (minimum < INT32_MIN || maximum > INT32_MAX || minimum >= maximum) return false;
    range.minimum = static_cast<int32_t>(minimum);
    range.maximum = static_cast<int32_t>(maximum);
    return true;
}

bool ParseId(const char* text, uint16_t& id) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (end == text || *end != '\0' || value > 0xFFFF) return false;
    id = static_cast<uint16_t>(value);
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        bool ok = true;
        if (option == "--name") options.identity.name = value;
        else if (option == "--serial") options.identity.serial = value;
        else if (option == "--vid") ok = ParseId(value, options.identity.vendor);
        else if (option == "--pid") ok = ParseId(value, options.identity.product);
        else if (option == "--range") ok = ParseRange(value, options.axes.x) && ParseRange(value, options.axes.y);
        else if (option == "--x-range") ok = ParseRange(value, options.axes.x);
        else if (option == "--y-range") ok = ParseRange(value, options.axes.y);
        else if (option == "--wait") ok = (options.waitSeconds = std::atoi(value)) > 0;
        else ok = false;
        if (!ok) return false;
    }
    return true;
}

// The kernel's range of one axis of the event node, as a reader of the node sees it.
std::string KernelRange(int node, int axis) {
    input_absinfo info{};
    if (ioctl(node, EVIOCGABS(axis), &info) != 0) return "?";
    return std::to_string(info.minimum) + ".." + std::to_string(info.maximum);
}

class Gun {
public:
    explicit Gun(const Options& options) : options_(options) {}

    bool Start(std::string& error) {
        if (!device_.Create(options_.identity, GunReportDescriptor(options_.axes), Report(), error)) return false;
        // The kernel adds the HID device from a worker after CREATE2, then binds its driver.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options_.waitSeconds);
        EventNode node;
        while (!FindEventNode("/sys/devices/virtual/misc/uhid", options_.identity.phys, node) ||
               access(("/dev/input/" + node.event).c_str(), F_OK) != 0) {
            if (!ServePending(error)) return false;
            if (std::chrono::steady_clock::now() > deadline) {
                error = "no event node within " + std::to_string(options_.waitSeconds) +
                        " s (are uhid, hid-generic and evdev loaded?)";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const std::string path = "/dev/input/" + node.event;
        std::string ranges = "x=? y=?";
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            ranges = "x=" + KernelRange(fd, ABS_X) + " y=" + KernelRange(fd, ABS_Y);
            close(fd);
        }
        Say("gun event=" + path + " hid=" + node.hid + " " + ranges);
        return true;
    }

    // Answers what the kernel asked, without waiting.
    bool ServePending(std::string& error) {
        pollfd entry{device_.fd(), POLLIN, 0};
        while (poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN)) {
            if (!Serve(error)) return false;
        }
        return true;
    }

    // Runs one command and answers it; false when the gun is to end (quit).
    bool Run(const GunCommand& command, const std::string& line) {
        std::string error;
        bool ok = true;
        switch (command.kind) {
        case GunCommand::kNone: return true;
        case GunCommand::kQuit:
            device_.Destroy();
            Say("ok " + line);
            return false;
        case GunCommand::kMove: ok = Move(command, error); break;
        case GunCommand::kStream: {
            std::string sent;
            ok = Stream(command, sent, error);
            if (ok) {
                Say("ok " + line + " " + sent);
                return true;
            }
            break;
        }
        case GunCommand::kDown:
        case GunCommand::kUp: ok = Button(command.button, command.kind == GunCommand::kDown, error); break;
        case GunCommand::kClick:
            ok = Move(command, error) && Button(command.button, true, error);
            if (ok) {
                std::this_thread::sleep_for(std::chrono::milliseconds(command.holdMs));
                ok = ServePending(error) && Button(command.button, false, error);
            }
            break;
        }
        Say(ok ? "ok " + line : "error " + error);
        return true;
    }

    void Stop() { device_.Destroy(); }
    int fd() const { return device_.fd(); }
    bool Serve(std::string& error) {
        if (!device_.Serve(error)) return false;
        if (device_.opened() != open_) {
            open_ = device_.opened();
            Say(open_ ? "device open" : "device closed");
        }
        return true;
    }

private:
    std::vector<uint8_t> Report() const { return GunInputReport(options_.axes, buttons_, x_, y_); }

    bool Move(const GunCommand& command, std::string& error) {
        if (!FitsAxisField(options_.axes.x, command.x) || !FitsAxisField(options_.axes.y, command.y)) {
            error = "a coordinate does not fit the axis field";
            return false;
        }
        x_ = static_cast<int32_t>(command.x);
        y_ = static_cast<int32_t>(command.y);
        return device_.Input(Report(), error);
    }

    // The reports of a stream, each at its time on the monotonic clock (one that comes late is sent
    // at once, and the next keep their times); the kernel's requests are answered between them.
    bool Stream(const GunCommand& command, std::string& sent, std::string& error) {
        if (!FitsAxisField(options_.axes.x, command.x) || !FitsAxisField(options_.axes.y, command.y) ||
            !FitsAxisField(options_.axes.x, command.x2) || !FitsAxisField(options_.axes.y, command.y2)) {
            error = "a coordinate does not fit the axis field";
            return false;
        }
        const int64_t count = std::max<int64_t>(1, static_cast<int64_t>(command.hz) * command.durationMs / 1000);
        const int64_t period = 1000000000LL / command.hz;
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        const int64_t begin = start.tv_sec * 1000000000LL + start.tv_nsec;
        for (int64_t i = 1; i <= count; ++i) {
            const int64_t at = begin + i * period;
            const timespec when{static_cast<time_t>(at / 1000000000LL), static_cast<long>(at % 1000000000LL)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &when, nullptr) == EINTR) {
            }
            x_ = static_cast<int32_t>(command.x + (command.x2 - command.x) * i / count);
            y_ = static_cast<int32_t>(command.y + (command.y2 - command.y) * i / count);
            if (!device_.Input(Report(), error) || !ServePending(error)) return false;
        }
        timespec end{};
        clock_gettime(CLOCK_MONOTONIC, &end);
        const int64_t took = (end.tv_sec * 1000000000LL + end.tv_nsec - begin) / 1000000;
        sent = "sent=" + std::to_string(count) + " ms=" + std::to_string(took);
        return true;
    }

    bool Button(int button, bool down, std::string& error) {
        const uint8_t bit = static_cast<uint8_t>(1u << (button - 1));
        buttons_ = down ? static_cast<uint8_t>(buttons_ | bit) : static_cast<uint8_t>(buttons_ & ~bit);
        return device_.Input(Report(), error);
    }

    Options options_;
    UhidDevice device_;
    bool open_ = false;
    uint8_t buttons_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: virtual_gun [--name NAME] [--vid HEX] [--pid HEX] [--serial TEXT]\n"
                     "                   [--range MIN:MAX] [--x-range MIN:MAX] [--y-range MIN:MAX] [--wait SECONDS]\n");
        return 2;
    }
    // The kernel copies phys to the input device: unique per process, it tells this gun's node
    // from that of another gun with the same name and ids.
    options.identity.phys = "lumtrax-virtual-gun/" + std::to_string(getpid());

    // Signals arrive as readable data, so the loop below unplugs the gun before ending.
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, signal);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
    std::signal(SIGPIPE, SIG_IGN);

    Gun gun(options);
    std::string error;
    if (signalFd < 0 || !gun.Start(error)) {
        Say("error " + (signalFd < 0 ? std::string("signalfd: ") + std::strerror(errno) : error));
        return 1;
    }
    std::string pending;
    for (;;) {
        pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {gun.fd(), POLLIN, 0}, {signalFd, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[2].revents) break;
        if (fds[1].revents & POLLIN) {
            if (!gun.Serve(error)) {
                Say("error " + error);
                return 1;
            }
        }
        if (fds[0].revents) {
            char buffer[4096];
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got <= 0) break;  // end of input: unplug
            pending.append(buffer, static_cast<size_t>(got));
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                GunCommand command;
                if (!ParseGunCommand(line, command, error)) {
                    Say("error " + error);
                } else if (!gun.Run(command, line)) {
                    return 0;
                }
            }
        }
    }
    gun.Stop();
    return 0;
}
