#include "gun_code_learning.h"

#include "input_event_decoder.h"
#include "linux_device_paths.h"
#include "linux_files.h"
#include "linux_input_codes.h"
#include "linux_sibling_nodes.h"
#include "platform.h"

namespace config {

// One event node of the gun, with its read in flight. Its place in memory stays put while the
// read may still write into it (each node is allocated on its own).
struct LearnNode {
    std::string path;  // "/dev/input/event5"
    HANDLE device = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED overlapped = {};
    bool reading = false;
    InputEventDecoder decoder;  // finds the records' layout: 16 bytes (32-bit Wine) or 24 (WoW64)
    // Whole records of either layout: 64 of 24 bytes, 96 of 16.
    uint8_t buffer[1536];
};

namespace {

// Reads taken from one node per look, at most: a node that streams its aim cannot hold up the rest.
constexpr int kReadsPerPoll = 8;
// How long a cancelled read is waited for; the window does not answer meanwhile.
constexpr DWORD kCancelMilliseconds = 2000;

std::string Who(int player, const std::string& device) {
    return "Player " + std::to_string(player) + "'s gun (" + device + ")";
}

std::string OpenFailure(int player, const std::string& device, DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return Who(player, device) + " is not plugged in.";
    }
    if (error == ERROR_ACCESS_DENIED) {
        return Who(player, device) +
               " cannot be read: access denied (this user has no read permission on the device); see README: "
               "the udev rule for light guns.";
    }
    return Who(player, device) + " cannot be opened (system error " + std::to_string(error) + ").";
}

// Opens event node `path` as the shim opens a gun (shared, overlapped), with an event for its
// reads; the system's error when it cannot be.
DWORD Open(LearnNode& node, const std::string& path) {
    node.path = path;
    const std::string winePath = WinePathOfDevice(path);
    if (winePath.empty()) return ERROR_PATH_NOT_FOUND;
    node.device = platform::CreateFileA(winePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (node.device == INVALID_HANDLE_VALUE || node.device == nullptr) {
        node.device = INVALID_HANDLE_VALUE;
        return platform::GetLastError();
    }
    node.event = platform::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (node.event == nullptr) return platform::GetLastError();
    return ERROR_SUCCESS;
}

// Ends the node's read in flight (waiting until the system has let go of its buffer) and closes it.
// False, with nothing closed, when the read does not end: the system may still write into the node.
bool Close(LearnNode& node) {
    if (node.reading) {
        platform::CancelIo(node.device);
        if (platform::WaitForSingleObject(node.event, kCancelMilliseconds) != WAIT_OBJECT_0) return false;
        DWORD ignored = 0;
        platform::GetOverlappedResult(node.device, &node.overlapped, &ignored, FALSE);
        node.reading = false;
    }
    if (node.device != INVALID_HANDLE_VALUE) platform::CloseHandle(node.device);
    if (node.event != nullptr) platform::CloseHandle(node.event);
    node.device = INVALID_HANDLE_VALUE;
    node.event = nullptr;
    return true;
}

// Nodes whose reads would not end are kept here, untouched, for the program's life: a small leak
// rather than memory written after it was freed.
std::vector<std::unique_ptr<LearnNode>>& StrandedNodes() {
    static std::vector<std::unique_ptr<LearnNode>> nodes;
    return nodes;
}

// The first key or button press (EV_KEY, value 1) in one read's records; 0 when there is none.
// Releases (0), the kernel's repeats of a held key (2), and every other kind of event are passed
// over: a gun that is moved while the player looks for the button sends its axes all the time.
uint16_t FirstPress(LearnNode& node, DWORD length) {
    if (!AcceptEventRead(node.decoder, node.buffer, length)) return 0;
    const size_t size = static_cast<size_t>(node.decoder.layout);
    for (size_t offset = 0; offset + size <= length; offset += size) {
        const InputEvent event = ReadEventRecord(node.buffer + offset, node.decoder.layout);
        if (event.type == linux_input::kEvKey && event.value == 1 && event.code != 0) return event.code;
    }
    return 0;
}

// Takes what the node's reads have brought and starts the next, as long as reads complete at once.
// The code pressed, or 0; *error is set when the node can no longer be read.
uint16_t ReadNode(LearnNode& node, DWORD* error) {
    for (int taken = 0; taken < kReadsPerPoll; ++taken) {
        DWORD bytes = 0;
        if (node.reading) {
            if (!platform::GetOverlappedResult(node.device, &node.overlapped, &bytes, FALSE)) {
                const DWORD failure = platform::GetLastError();
                if (failure == ERROR_IO_INCOMPLETE) return 0;
                node.reading = false;
                // Cancelled by the system, not by us: the device is fine, the next read goes out.
                if (failure == ERROR_OPERATION_ABORTED) continue;
                *error = failure;
                return 0;
            }
            node.reading = false;
        } else {
            node.overlapped = OVERLAPPED{};
            node.overlapped.hEvent = node.event;
            if (!platform::ReadFile(node.device, node.buffer, sizeof node.buffer, &bytes, &node.overlapped)) {
                const DWORD failure = platform::GetLastError();
                if (failure == ERROR_IO_PENDING) {
                    node.reading = true;
                    return 0;
                }
                *error = failure;
                return 0;
            }
        }
        // A read of nothing is the device's end, as a Unix read that returns 0.
        if (bytes == 0) {
            *error = ERROR_DEVICE_NOT_CONNECTED;
            return 0;
        }
        const uint16_t code = FirstPress(node, bytes <= sizeof node.buffer ? bytes : sizeof node.buffer);
        if (code != 0) return code;
    }
    return 0;
}

}  // namespace

std::string LinuxKeyCodeText(uint16_t code) {
    const char* name = LinuxKeyCodeName(code);
    return name != nullptr ? std::string(name) : std::to_string(code);
}

GunCodeLearning::GunCodeLearning() = default;

GunCodeLearning::~GunCodeLearning() { Cancel(); }

// The nodes stay where they are in memory: their reads in flight go on writing into them.
GunCodeLearning::GunCodeLearning(GunCodeLearning&& other) noexcept = default;

GunCodeLearning& GunCodeLearning::operator=(GunCodeLearning&& other) noexcept {
    if (this == &other) return *this;
    Cancel();
    nodes_ = std::move(other.nodes_);
    other.nodes_.clear();
    player_ = other.player_;
    device_ = std::move(other.device_);
    startedAt_ = other.startedAt_;
    return *this;
}

LearnResult GunCodeLearning::Start(int player, const std::string& device) {
    Cancel();
    player_ = player;
    device_ = device;
    LearnResult failed;
    failed.state = LearnState::kFailed;
    if (!IsOpenedInputDevice(device)) {
        failed.message = "Player " + std::to_string(player) + "'s gun is not read from a Linux input device.";
        return failed;
    }
    // A link is followed without opening it, as the shim does: only an event node is opened.
    std::string named = device;
    if (EventNodeNumber(device) < 0) {
        const LinkTarget target = FollowInputLink(device);
        if (target.end == LinkEnd::kMissing) {
            failed.message = Who(player, device) + " is not plugged in.";
            return failed;
        }
        if (target.end != LinkEnd::kInputNode || EventNodeNumber(target.node) < 0) {
            failed.message = Who(player, device) + " leads to no event node, and only event nodes are read.";
            return failed;
        }
        named = target.node;
    }
    std::vector<std::unique_ptr<LearnNode>> nodes;
    nodes.push_back(std::make_unique<LearnNode>());
    const DWORD error = Open(*nodes.front(), named);
    if (error != ERROR_SUCCESS) {
        Close(*nodes.front());
        failed.message = OpenFailure(player, device, error);
        return failed;
    }
    int others = 0;
    for (int number : SiblingEventNodes(EventNodeNumber(named))) {
        if (others == kLearnSiblings) break;
        auto node = std::make_unique<LearnNode>();
        // A node that cannot be opened is left out; the gun's other nodes are still read.
        if (Open(*node, "/dev/input/event" + std::to_string(number)) != ERROR_SUCCESS) {
            Close(*node);
            continue;
        }
        nodes.push_back(std::move(node));
        ++others;
    }
    nodes_ = std::move(nodes);
    startedAt_ = platform::GetTickCount();
    return Poll();
}

LearnResult GunCodeLearning::Poll() {
    if (nodes_.empty()) return {};
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        DWORD error = ERROR_SUCCESS;
        const uint16_t code = ReadNode(*nodes_[i], &error);
        if (code != 0) {
            LearnResult learnt;
            learnt.state = LearnState::kLearnt;
            learnt.code = code;
            learnt.onNamedNode = i == 0;
            return Finish(learnt);
        }
        if (error != ERROR_SUCCESS) {
            LearnResult gone;
            gone.state = LearnState::kFailed;
            gone.message = Who(player_, device_) + " can no longer be read (system error " + std::to_string(error) +
                           "): is it still plugged in?";
            return Finish(gone);
        }
    }
    if (platform::GetTickCount() - startedAt_ >= kLearnMilliseconds) {
        LearnResult late;
        late.state = LearnState::kTimedOut;
        late.message = "Nothing was pressed on player " + std::to_string(player_) + "'s gun within " +
                       std::to_string(kLearnMilliseconds / 1000) + " seconds; its codes stay as they were.";
        return Finish(late);
    }
    LearnResult waiting;
    waiting.state = LearnState::kWaiting;
    return waiting;
}

void GunCodeLearning::Cancel() {
    for (auto& node : nodes_) {
        if (!Close(*node)) StrandedNodes().push_back(std::move(node));
    }
    nodes_.clear();
}

LearnResult GunCodeLearning::Finish(LearnResult result) {
    Cancel();
    return result;
}

}  // namespace config
