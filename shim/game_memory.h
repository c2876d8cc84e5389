// Guarded access to the game's memory. Aim addresses come from the profile or from another module's
// tables; a wrong one must cost a skipped write, not the game. Every access is first checked with
// VirtualQuery: committed memory whose protection allows it.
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
