// Guarded access to the game's memory. Aim addresses come from the profile or from another module's
// tables, and the memory behind them may be freed or protected at any time; a wrong one must cost a
// skipped access, not the game. Writes go through the platform's fault guard at every store; reads
// (the device-table search only) are first checked with VirtualQuery: committed memory whose
// protection allows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

enum class GameAccess { Read, Write };

// How many of the `size` bytes from `address` on, counted from the first, lie in committed memory
// that allows `access`; it stops at the first byte that does not.
size_t AccessibleGameBytes(uintptr_t address, size_t size, GameAccess access);

inline bool IsGameMemory(uintptr_t address, size_t size, GameAccess access) {
    return AccessibleGameBytes(address, size, access) == size;
}

// Stores the `size` bytes (1, 2, 4 or 8) at `address` if the memory there takes them all; false, and
// nothing written, otherwise. A value within one page is stored under the fault guard alone, so a
// good write asks the platform nothing; one that crosses a page boundary is checked whole first,
// so that it is not left half written when only one of its pages takes it.
bool WriteGameBytes(uintptr_t address, const void* bytes, size_t size);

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
