/*
 * Models Linux input event nodes, reached through Wine's Z: drive, as overlapped files. Install
 * copies the tree's CreateFileA, CloseHandle, ReadFile and GetLastError and wraps them. Only an
 * overlapped open of a node given to Add is tracked in handles_; every other call passes through
 * to the tree. A read on a tracked handle is recorded as pending and later answered by
 * GetOverlappedResult from that node's queue of Reads, gated by the fake clock now. CancelIo and
 * WaitForSingleObject consult the same per-handle state.
 */
#include "fake_event_devices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace fake {

namespace {

// A time that a kernel gives (microseconds below a million), so that the records' layout can be
// told from them.
constexpr uint32_t kSeconds = 1700000000;
constexpr uint32_t kMicroseconds = 250000;

// Appends value little-endian in size bytes, lowest byte first: Put(b, 0x0102, 2) appends 0x02,
// then 0x01, and bits above size bytes are dropped.
void Put(std::string& bytes, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Two time words of timeWordSize bytes, then type, code and value, give 4+4+2+2+4 = 16 bytes or
// 8+8+2+2+4 = 24 bytes.
std::string Record(int timeWordSize, uint16_t type, uint16_t code, int32_t value) {
    std::string bytes;
    Put(bytes, kSeconds, timeWordSize);
    Put(bytes, kMicroseconds, timeWordSize);
    Put(bytes, type, 2);
    Put(bytes, code, 2);
    Put(bytes, static_cast<uint32_t>(value), 4);
    return bytes;
}

// "Z:\dev\input\event5" -> "/dev/input/event5".
std::string LinuxPath(const std::string& winePath) {
    // substr(2) keeps the backslash after the drive letter, so the result starts with '/'. A path
    // on any other drive gives an empty string.
    if (winePath.rfind("Z:\\", 0) != 0) return std::string();
    std::string path = winePath.substr(2);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

std::string EventRecord32(uint16_t type, uint16_t code, int32_t value) { return Record(4, type, code, value); }
std::string EventRecord64(uint16_t type, uint16_t code, int32_t value) { return Record(8, type, code, value); }

void EventDevices::Add(const std::string& node, std::vector<Read> reads, bool stuck) {
    // Adding the same node again replaces its queue and its stuck flag.
    streams_[node] = Stream{std::move(reads), stuck};
}

// Sets the error that the GetLastError wrapper reports ahead of the tree's, and returns FALSE in
// the same step.
BOOL EventDevices::Fail(DWORD error) {
    lastError_ = error;
    return FALSE;
}

void EventDevices::Install(ConfigPlatform& platform) {
    // The previous operations are copied by value before they are overwritten, so the wrappers can
    // fall through to the tree; this is why Install must come after the tree's own.
    auto createFile = platform.CreateFileA;
    auto closeHandle = platform.CloseHandle;
    auto readFile = platform.ReadFile;
    auto getLastError = platform.GetLastError;
    platform.GetTickCount = [this]() { return now; };
    platform.GetLastError = [this, getLastError]() { return lastError_ ? *lastError_ : getLastError(); };
    platform.CreateFileA = [this, createFile](LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                              DWORD disposition, DWORD flags, HANDLE templateFile) -> HANDLE {
        // Clearing the error first lets GetLastError after a pass-through call report the tree's
        // own error.
        lastError_.reset();
        HANDLE handle = createFile(name, access, share, security, disposition, flags, templateFile);
        const std::string node = LinuxPath(name);
        // A failed open, an open without FILE_FLAG_OVERLAPPED, or a node that no test added is
        // left entirely to the tree.
        if (handle == INVALID_HANDLE_VALUE || (flags & FILE_FLAG_OVERLAPPED) == 0 || streams_.count(node) == 0) {
            return handle;
        }
        opened.push_back(node);
        handles_[handle].node = node;
        return handle;
    };
    platform.ReadFile = [this, readFile](HANDLE file, LPVOID buffer, DWORD size, LPDWORD read,
                                         LPOVERLAPPED overlapped) -> BOOL {
        lastError_.reset();
        const auto handle = handles_.find(file);
        if (handle == handles_.end()) return readFile(file, buffer, size, read, overlapped);
        EXPECT_NE(nullptr, overlapped) << "a read of " << handle->second.node << " without OVERLAPPED";
        EXPECT_FALSE(handle->second.pending) << "a second read of " << handle->second.node << " in flight";
        if (overlapped == nullptr) return Fail(ERROR_INVALID_HANDLE);
        // Records where the data must go. Nothing is written to the buffer until
        // GetOverlappedResult completes the read, so the buffer and the OVERLAPPED must stay valid
        // until then.
        handle->second = Handle{handle->second.node, true, false, overlapped, buffer, size};
        *read = 0;
        // Every tracked read reports ERROR_IO_PENDING, even when a completed Read is already
        // queued, so callers always take their pending path.
        return Fail(ERROR_IO_PENDING);
    };
    platform.GetOverlappedResult = [this](HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred,
                                          BOOL wait) -> BOOL {
        lastError_.reset();
        const auto handle = handles_.find(file);
        EXPECT_NE(handle, handles_.end()) << "GetOverlappedResult of no node";
        if (handle == handles_.end()) return Fail(ERROR_INVALID_HANDLE);
        Handle& read = handle->second;
        EXPECT_TRUE(read.pending && read.overlapped == overlapped) << "no such read of " << read.node;
        if (!read.pending) return Fail(ERROR_INVALID_HANDLE);
        // A cancelled read ends as aborted without consuming the queue, so the Read at the front
        // is kept for the next read.
        if (read.cancelled) {
            EXPECT_FALSE(wait && streams_[read.node].stuck) << "a wait without end for " << read.node;
            read.pending = false;
            return Fail(ERROR_OPERATION_ABORTED);
        }
        std::vector<Read>& reads = streams_[read.node].reads;
        // With now = 100 and the front Read due at 150, the call gives ERROR_IO_INCOMPLETE and the
        // read stays pending; once now reaches 150, it completes.
        if (reads.empty() || reads.front().at > now) {
            EXPECT_FALSE(wait) << "a wait for a read of " << read.node << " that nothing ends";
            return Fail(ERROR_IO_INCOMPLETE);
        }
        const Read next = reads.front();
        reads.erase(reads.begin());
        read.pending = false;
        // An error Read is consumed and ends the read, the same as a successful one.
        if (next.error != 0) return Fail(next.error);
        EXPECT_LE(next.bytes.size(), read.size);
        // Bytes beyond the caller's buffer are dropped, after the expectation above has flagged
        // them.
        const std::size_t count = std::min<std::size_t>(next.bytes.size(), read.size);
        std::memcpy(read.buffer, next.bytes.data(), count);
        *transferred = static_cast<DWORD>(count);
        return TRUE;
    };
    platform.CancelIo = [this](HANDLE file) -> BOOL {
        lastError_.reset();
        const auto handle = handles_.find(file);
        EXPECT_NE(handle, handles_.end()) << "CancelIo of no node";
        if (handle == handles_.end()) return Fail(ERROR_INVALID_HANDLE);
        // Cancelling with no read pending succeeds and changes nothing; a cancelled read still
        // ends only through GetOverlappedResult.
        if (handle->second.pending) handle->second.cancelled = true;
        return TRUE;
    };
    // An event is set once its read has ended: completed, or cancelled (unless the node is stuck).
    platform.WaitForSingleObject = [this](HANDLE event, DWORD) -> DWORD {
        EXPECT_EQ(1u, events_.count(event)) << "a wait for no event";
        // The first pending read whose OVERLAPPED carries this event decides the answer; an event
        // with no pending read counts as set.
        for (const auto& [handle, read] : handles_) {
            if (!read.pending || read.overlapped == nullptr || read.overlapped->hEvent != event) continue;
            const std::vector<Read>& reads = streams_[read.node].reads;
            const bool done = !reads.empty() && reads.front().at <= now;
            // The timeout argument is ignored: a read that is not done gives WAIT_TIMEOUT at once,
            // as does a cancelled read on a stuck node.
            return done || (read.cancelled && !streams_[read.node].stuck) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
        }
        return WAIT_OBJECT_0;
    };
    platform.CreateEventA = [this](LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) -> HANDLE {
        EXPECT_TRUE(manualReset);
        EXPECT_FALSE(initialState);
        // Each call gives a new counter value, so no two events compare equal.
        HANDLE event = reinterpret_cast<HANDLE>(nextEvent_++);
        events_.insert(event);
        return event;
    };
    platform.CloseHandle = [this, closeHandle](HANDLE file) -> BOOL {
        lastError_.reset();
        // Events are looked up first and never reach the wrapped CloseHandle.
        if (events_.erase(file) == 1) return TRUE;
        const auto handle = handles_.find(file);
        if (handle != handles_.end()) {
            EXPECT_FALSE(handle->second.pending) << handle->second.node << " closed with its read in flight";
            handles_.erase(handle);
        }
        // A tracked node is forgotten here, and the tree still closes the handle it gave out.
        return closeHandle(file);
    };
}

}  // namespace fake
