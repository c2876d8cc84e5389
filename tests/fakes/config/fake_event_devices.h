// Linux event nodes read with overlapped reads, over a LinuxFiles tree (install it after the tree):
// each node gives the reads that a test lists, each completing once the fake clock (GetTickCount)
// has reached its time. A read goes out pending, as Wine's reads of a device do, and is taken with
// GetOverlappedResult. Strict about the buffer that a read writes into: a node closed with its read
// still in flight (neither completed nor cancelled and waited out) fails the test.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fake_config_platform.h"

namespace fake {

// One input_event record as a 32-bit process reads it (16 bytes), or a 64-bit one (24 bytes).
std::string EventRecord32(uint16_t type, uint16_t code, int32_t value);
std::string EventRecord64(uint16_t type, uint16_t code, int32_t value);

class EventDevices {
public:
    struct Read {
        DWORD at;              // the clock from which it completes
        std::string bytes;     // the records it brings
        DWORD error = 0;       // or the error that it fails with
    };

    // The reads that node ("/dev/input/event5") gives, in order; once they are all taken, its reads
    // stay pending. A stuck node's read does not end when it is cancelled.
    void Add(const std::string& node, std::vector<Read> reads, bool stuck = false);
    // Wraps the tree's file operations and sets the reads', the events' and the clock's.
    void Install(ConfigPlatform& platform);

    DWORD now = 0;
    // The nodes opened for overlapped reads, in order.
    std::vector<std::string> opened;
    int openNodes() const { return static_cast<int>(handles_.size()); }
    int openEvents() const { return static_cast<int>(events_.size()); }

private:
    struct Stream {
        std::vector<Read> reads;  // still to come, first first
        bool stuck = false;
    };
    struct Handle {
        std::string node;
        bool pending = false;
        bool cancelled = false;
        LPOVERLAPPED overlapped = nullptr;
        LPVOID buffer = nullptr;
        DWORD size = 0;
    };
    BOOL Fail(DWORD error);

    std::map<std::string, Stream> streams_;
    std::map<HANDLE, Handle> handles_;
    std::set<HANDLE> events_;
    std::uintptr_t nextEvent_ = 0x9000;
    std::optional<DWORD> lastError_;
};

}  // namespace fake
