// Guarded access to the game's memory. Aim addresses come from the profile or from another module's
// tables, and the memory behind them may be freed or protected at any time; a wrong one must cost a
// skipped access, not the game. Every store goes through the platform's fault guard; a target is
// also checked with VirtualQuery (committed memory whose protection allows the access, no guard
// page) before its first store and after a store that failed, so a wrong address costs a question
// at each write, not an exception, and a good one costs nothing but the guarded store. Reads (the
// device-table search only) are always checked first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "shim_state.h"

enum class GameAccess { Read, Write };

// How many of the `size` bytes from `address` on, counted from the first, lie in committed memory
// that allows `access`; it stops at the first byte that does not.
size_t AccessibleGameBytes(uintptr_t address, size_t size, GameAccess access);

inline bool IsGameMemory(uintptr_t address, size_t size, GameAccess access) {
    return AccessibleGameBytes(address, size, access) == size;
}

// Stores the `size` bytes (1, 2, 4 or 8) at `address` if the memory there takes them all; false, and
// nothing written, otherwise. `stored` is the target's own word: the address whose last store went
// through. While it holds `address`, a value within one page is stored under the fault guard alone;
// otherwise the memory is checked first, and the word is set or cleared by how the store went. A
// value that crosses a page boundary is checked whole before every store, so that it is not left
// half written when only one of its pages takes it.
bool WriteGameBytes(uintptr_t address, const void* bytes, size_t size, SharedWord<uint32_t>& stored);

// Copies the value at `address` when all its bytes are readable; false, and `value` untouched,
// otherwise. Unaligned addresses are fine.
template <typename T>
bool ReadGameValue(uintptr_t address, T& value) {
    if (!IsGameMemory(address, sizeof(T), GameAccess::Read)) {
        return false;
    }
    std::memcpy(&value, reinterpret_cast<const void*>(address), sizeof(T));
    return true;
}
