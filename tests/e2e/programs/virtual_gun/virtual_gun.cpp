// A light gun for the end-to-end tests: a USB absolute pointer made through /dev/uhid, driven by
// commands on standard input (gun_command.h), each answered by one line on standard output:
// "ok <command>" once its reports are in the kernel's queue, or "error <why>".
//
//     virtual_gun [--kind KIND] [--name NAME] [--vid HEX] [--pid HEX]
//                 [--serial TEXT] [--range MIN:MAX] [--x-range MIN:MAX] [--y-range MIN:MAX]
//                 [--wait SECONDS]
//
// --kind makes a gun as real ones are (gun_report.h, GunKind, GunKinds): "mouse" (the default),
// "composite" (a keyboard, the absolute mouse and a gamepad: three event nodes), "arcade" (the
// mouse and a joystick with BTN_TRIGGER and BTN_THUMB: two nodes), "ir" (the mouse, a keyboard and
// a gamepad), "camera" and "wii" (the mouse and a keyboard), "retro" (the mouse, 0..1023 x 0..767
// unless given, a keyboard, and a joystick that repeats the mouse's buttons as BTN_TRIGGER,
// BTN_THUMB, BTN_THUMB2), and the kinds made through /dev/uinput (no HID device: one node, axes
// -32768..32767 unless given): "uinput" and "guncon3" (Y asked for reversed, buttons 1
// BTN_TRIGGER, 2 BTN_THUMB, 3 BTN_THUMB2), "guncon2" (buttons BTN_LEFT, BTN_RIGHT, BTN_MIDDLE).
// The start line then also says "nodes=/dev/input/eventA,..." (every node of the gun, the
// pointer's first), and for uinput what the kernel refused ("note=...").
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
#include "uinput_device.h"

namespace {

struct Options {
    UhidIdentity identity{"Lumtrax Test Gun 1", "", "LTG0001", 0x1209, 0x0001};
    GunAxes axes;
    int waitSeconds = 10;
    GunKind kind = GunKind::kMouse;
    bool xRangeGiven = false;
    bool yRangeGiven = false;
};

bool ParseKind(const std::string& text, GunKind& kind) {
    const GunKindInfo* info = GunKindNamed(text);
    if (info != nullptr) kind = info->kind;
    return info != nullptr;
}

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
        else if (option == "--kind") ok = ParseKind(value, options.kind);
        else if (option == "--wait") ok = (options.waitSeconds = std::atoi(value)) > 0;
        else ok = false;
        if (!ok) return false;
        if (option == "--range" || option == "--x-range") options.xRangeGiven = true;
        if (option == "--range" || option == "--y-range") options.yRangeGiven = true;
    }
    // The kind's own ranges (a driver-made gun's: the whole signed 16-bit range) where none is given.
    const GunKindInfo& info = GunKindOf(options.kind);
    if (!options.xRangeGiven) options.axes.x = info.axes.x;
    if (!options.yRangeGiven) options.axes.y = info.axes.y;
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
        if (GunKindIsUinput(options_.kind)) return StartUinput(error);
        if (!device_.Create(options_.identity, GunKindDescriptor(options_.kind, options_.axes), Report(), error)) return false;
        // The kernel adds the HID device from a worker after CREATE2, then binds its driver.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options_.waitSeconds);
        EventNodes nodes;
        while (!FindEventNodes("/sys/devices/virtual/misc/uhid", options_.identity.phys,
                               static_cast<size_t>(GunNodeCount(options_.kind)), nodes) ||
               nodes.pointer.empty() || !NodesPresent(nodes.events)) {
            if (!ServePending(error)) return false;
            if (std::chrono::steady_clock::now() > deadline) {
                error = "no event node within " + std::to_string(options_.waitSeconds) +
                        " s (are uhid, hid-generic and evdev loaded?)";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::string line = "gun event=/dev/input/" + nodes.pointer + " hid=" + nodes.hid + " " +
                           Ranges("/dev/input/" + nodes.pointer);
        if (options_.kind != GunKind::kMouse) line += " nodes=" + NodeList(nodes.pointer, nodes.events);
        Say(line);
        return true;
    }

    // The uinput gun: made at once, its node there once udev's coldplug or devtmpfs has it.
    bool StartUinput(std::string& error) {
        std::string note;
        const GunKindInfo& info = GunKindOf(options_.kind);
        if (!uinput_.Create(options_.identity.name, options_.identity.phys, options_.identity.vendor,
                            options_.identity.product, info.uinputButtons, options_.axes, info.reverseY,
                            note, error)) {
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options_.waitSeconds);
        std::string node;
        while ((node = uinput_.EventNode()).empty() || !NodesPresent({node})) {
            if (std::chrono::steady_clock::now() > deadline) {
                error = "no event node within " + std::to_string(options_.waitSeconds) +
                        " s (is uinput loaded?)";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::string line = "gun event=/dev/input/" + node + " hid=none " + Ranges("/dev/input/" + node) +
                           " nodes=/dev/input/" + node;
        if (!note.empty()) line += " note=" + note;
        Say(line);
        return true;
    }

    static bool NodesPresent(const std::vector<std::string>& events) {
        for (const std::string& event : events) {
            if (access(("/dev/input/" + event).c_str(), F_OK) != 0) return false;
        }
        return true;
    }

    // The kernel's ranges of the node's X and Y, as a reader of the node sees them.
    static std::string Ranges(const std::string& path) {
        std::string ranges = "x=? y=?";
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd >= 0) {
            ranges = "x=" + KernelRange(fd, ABS_X) + " y=" + KernelRange(fd, ABS_Y);
            close(fd);
        }
        return ranges;
    }

    // "/dev/input/eventP,/dev/input/eventA,...": the pointer's node first, then the others.
    static std::string NodeList(const std::string& pointer, const std::vector<std::string>& events) {
        std::string list = "/dev/input/" + pointer;
        for (const std::string& event : events) {
            if (event != pointer) list += ",/dev/input/" + event;
        }
        return list;
    }

    // Answers what the kernel asked, without waiting.
    bool ServePending(std::string& error) {
        if (device_.fd() < 0) return true;  // the uinput gun: the kernel asks nothing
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
            Stop();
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
        case GunCommand::kUp:
            ok = Button(command.node, command.button, command.kind == GunCommand::kDown, error);
            break;
        case GunCommand::kClick:
            ok = Move(command, error) && Button(GunCommand::kMain, command.button, true, error);
            if (ok) {
                std::this_thread::sleep_for(std::chrono::milliseconds(command.holdMs));
                ok = ServePending(error) && Button(GunCommand::kMain, command.button, false, error);
            }
            break;
        }
        Say(ok ? "ok " + line : "error " + error);
        return true;
    }

    void Stop() {
        device_.Destroy();
        uinput_.Destroy();
    }
    // The uhid device's file, whose requests are to be served; -1 for the uinput gun.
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
    std::vector<uint8_t> Report() const {
        return GunPointerReport(options_.kind, options_.axes, buttons_, x_, y_);
    }

    // The pointer where it is now: its report, or for the uinput gun its axes' events.
    bool SendPointer(std::string& error) {
        if (!GunKindIsUinput(options_.kind)) return device_.Input(Report(), error);
        return uinput_.Frame({{EV_ABS, ABS_X, x_}, {EV_ABS, ABS_Y, y_}}, error);
    }

    bool Move(const GunCommand& command, std::string& error) {
        if (!FitsAxisField(options_.axes.x, command.x) || !FitsAxisField(options_.axes.y, command.y)) {
            error = "a coordinate does not fit the axis field";
            return false;
        }
        x_ = static_cast<int32_t>(command.x);
        y_ = static_cast<int32_t>(command.y);
        return SendPointer(error);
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
            if (!SendPointer(error) || !ServePending(error)) return false;
        }
        timespec end{};
        clock_gettime(CLOCK_MONOTONIC, &end);
        const int64_t took = (end.tv_sec * 1000000000LL + end.tv_nsec - begin) / 1000000;
        sent = "sent=" + std::to_string(count) + " ms=" + std::to_string(took);
        return true;
    }

    static uint8_t Press(uint8_t bits, int button, bool down) {
        const uint8_t bit = static_cast<uint8_t>(1u << (button - 1));
        return down ? static_cast<uint8_t>(bits | bit) : static_cast<uint8_t>(bits & ~bit);
    }

    // A button of one of the gun's nodes; an error for a node or button that this kind has not.
    bool Button(GunCommand::Node node, int button, bool down, std::string& error) {
        const GunKind kind = options_.kind;
        const GunKindInfo& info = GunKindOf(kind);
        if (GunKindIsUinput(kind) && node == GunCommand::kMain && button <= 3) {
            return uinput_.Frame({{EV_KEY, info.uinputButtons[button - 1], down ? 1 : 0}}, error);
        }
        using C = GunCollection;
        const C::Application application = node == GunCommand::kJoystick ? C::kJoystick
                                           : node == GunCommand::kPad    ? C::kGamePad
                                           : node == GunCommand::kKey    ? C::kKeyboard
                                                                         : C::kMouse;
        const GunCollection* collection = GunKindCollection(kind, application);
        if (collection == nullptr || (application != C::kKeyboard && button > collection->buttons)) {
            error = "this kind of gun has no such button";
            return false;
        }
        switch (application) {
        case C::kMouse:
            buttons_ = Press(buttons_, button, down);
            if (!device_.Input(Report(), error)) return false;
            if (!info.joystickRepeatsMouse) return true;
            // The joystick says again what the mouse's buttons are, in a report of its own.
            collection = GunKindCollection(kind, C::kJoystick);
            joystick_ = static_cast<uint8_t>(buttons_ & ((1u << collection->buttons) - 1));
            return device_.Input(GunButtonsReport(collection->reportId, joystick_), error);
        case C::kJoystick:
            joystick_ = Press(joystick_, button, down);
            return device_.Input(GunButtonsReport(collection->reportId, joystick_), error);
        case C::kGamePad:
            pad_ = Press(pad_, button, down);
            return device_.Input(GunButtonsReport(collection->reportId, pad_), error);
        case C::kKeyboard:
            return device_.Input(GunKeyboardReport(collection->reportId, down ? static_cast<uint8_t>(button) : 0),
                                 error);
        }
        return false;
    }

    Options options_;
    UhidDevice device_;
    UinputDevice uinput_;
    bool open_ = false;
    uint8_t buttons_ = 0;
    uint8_t joystick_ = 0;
    uint8_t pad_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: virtual_gun [--kind mouse|composite|arcade|uinput|ir|camera|retro|guncon2|guncon3|wii]\n"
                     "                   [--name NAME] [--vid HEX]\n"
                     "                   [--pid HEX] [--serial TEXT] [--range MIN:MAX] [--x-range MIN:MAX]\n"
                     "                   [--y-range MIN:MAX] [--wait SECONDS]\n");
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
        // poll passes over a negative descriptor (the uinput gun has no uhid file).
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
