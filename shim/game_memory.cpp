#include "game_memory.h"

#include "platform.h"

namespace {

// The smallest page of the target; a value that fits within one cannot be written in part.
constexpr uintptr_t kPageSize = 4096;

bool Allows(DWORD protect, GameAccess access) {
    // A guard page faults once on first touch, which the game may be counting on.
    if (protect & (PAGE_GUARD | PAGE_NOACCESS)) {
        return false;
    }
    constexpr DWORD kWritable =
        PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    constexpr DWORD kReadable = kWritable | PAGE_READONLY | PAGE_EXECUTE_READ;
    return (protect & (access == GameAccess::Write ? kWritable : kReadable)) != 0;
}

}  // namespace

size_t AccessibleGameBytes(uintptr_t address, size_t size, GameAccess access) {
    size_t done = 0;
    while (done < size) {
        const uintptr_t at = address + done;
        if (at < address) {
            break;  // ran past the top of the address space
        }
        MEMORY_BASIC_INFORMATION info{};
        if (platform::VirtualQuery(reinterpret_cast<LPCVOID>(at), &info, sizeof info) == 0) {
            break;
        }
        if (info.State != MEM_COMMIT || !Allows(info.Protect, access)) {
            break;
        }
        const uint64_t base = reinterpret_cast<uintptr_t>(info.BaseAddress);
        const uint64_t end = base + info.RegionSize;
        if (base > at || end <= at) {
            break;  // an answer about some other place proves nothing about this one
        }
        const uint64_t left = size - done;
        done += static_cast<size_t>(end - at < left ? end - at : left);
    }
    return done;
}

bool WriteGameBytes(uintptr_t address, const void* bytes, size_t size, SharedWord<uint32_t>& stored) {
    const bool crossesPage = (address & (kPageSize - 1)) + size > kPageSize;
    const bool known = !crossesPage && stored.load() == address;
    // A target not known to take stores is asked about, not touched: a fault is an exception that a
    // debugger and the game's vectored handlers see, and it would use up a guard page.
    if (!known && !IsGameMemory(address, size, GameAccess::Write)) {
        return false;
    }
    // Known or checked, the page may change before the store: the guard decides.
    if (platform::StoreGuarded(reinterpret_cast<LPVOID>(address), bytes, size) == FALSE) {
        stored = 0;
        return false;
    }
    if (!known) {
        stored = static_cast<uint32_t>(address);
    }
    return true;
}
