// Pages of real memory below 4 GiB that stand for the game's memory (or a module's image) in unit
// tests, with fake VirtualQuery and VirtualProtect operations that describe them and a fake guarded
// store that faults where the real one would. Each page's protection is applied for real too, so a
// read or write that the logic should have skipped faults the test instead of passing unnoticed.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "fake_platform.h"

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace fake {

class GameMemory {
public:
    static constexpr uint32_t kPageSize = 4096;

    struct ProtectCall {
        uint32_t address;
        SIZE_T size;
        DWORD newProtect;
    };

    explicit GameMemory(int pages) : pages_(pages, Page{}) {
        const size_t bytes = size_t(pages) * kPageSize;
#ifdef _WIN32
        base_ = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
        base_ = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT,
                       -1, 0);
        if (base_ == MAP_FAILED) base_ = nullptr;
#endif
        EXPECT_NE(base_, nullptr);
        if (base_ != nullptr) std::memset(base_, 0, bytes);
    }
    ~GameMemory() {
#ifdef _WIN32
        ::VirtualFree(base_, 0, MEM_RELEASE);
#else
        ::munmap(base_, pages_.size() * kPageSize);
#endif
    }
    GameMemory(const GameMemory&) = delete;
    GameMemory& operator=(const GameMemory&) = delete;

    // The 32-bit address of the byte `offset` bytes from the first page.
    uint32_t At(size_t offset) const {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base_) + offset);
    }
    void* Pointer(size_t offset) const { return static_cast<char*>(base_) + offset; }

    // Direct access for the test itself; the page must allow it.
    template <typename T>
    void Put(size_t offset, T value) {
        std::memcpy(Pointer(offset), &value, sizeof value);
    }
    void PutText(size_t offset, const char* text) {
        std::memcpy(Pointer(offset), text, std::strlen(text) + 1);
    }
    template <typename T>
    T Get(size_t offset) const {
        T value;
        std::memcpy(&value, Pointer(offset), sizeof value);
        return value;
    }
    void Fill(unsigned char byte) { std::memset(base_, byte, pages_.size() * kPageSize); }

    // Committed with the given PAGE_ protection (PAGE_GUARD may be or-ed in).
    void Protect(int page, DWORD protect) {
        pages_[page] = Page{true, protect};
        Apply(page);
    }
    // Not committed: VirtualQuery reports it free, and any access faults.
    void Release(int page) {
        pages_[page] = Page{false, PAGE_NOACCESS};
        Apply(page);
    }
    DWORD Protection(int page) const { return pages_[page].protect; }

    // Installs VirtualQuery, VirtualProtect and StoreGuarded fakes that know this memory; every
    // other address is free memory.
    void Install(Platform& fakes) {
        // As the platform's guard: bytes are stored in order up to the first that faults; touching
        // a guard page faults once and takes its guard away.
        fakes.StoreGuarded = [this](LPVOID target, LPCVOID bytes, SIZE_T size) {
            ++stores;
            const uintptr_t at = reinterpret_cast<uintptr_t>(target);
            for (SIZE_T i = 0; i < size; ++i) {
                const int page = PageOf(at + i);
                if (page < 0 || !pages_[page].committed) return BOOL{0};
                if (pages_[page].protect & PAGE_GUARD) {
                    Protect(page, pages_[page].protect & ~DWORD(PAGE_GUARD));
                    return BOOL{0};
                }
                if (!Writable(pages_[page])) return BOOL{0};
                std::memcpy(reinterpret_cast<void*>(at + i), static_cast<const char*>(bytes) + i, 1);
            }
            return BOOL{1};
        };
        fakes.VirtualQuery = [this](LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T length) {
            ++queries;
            return Query(reinterpret_cast<uintptr_t>(address), info, length);
        };
        fakes.VirtualProtect = [this](LPVOID address, SIZE_T size, DWORD newProtect, PDWORD old) {
            const uintptr_t at = reinterpret_cast<uintptr_t>(address);
            protectCalls.push_back(ProtectCall{static_cast<uint32_t>(at), size, newProtect});
            const int first = PageOf(at);
            const int last = PageOf(at + (size == 0 ? 0 : size - 1));
            if (first < 0 || last < 0) return BOOL{0};
            for (int page = first; page <= last; ++page) {
                if (!pages_[page].committed) return BOOL{0};
            }
            *old = pages_[first].protect;
            for (int page = first; page <= last; ++page) Protect(page, newProtect);
            return BOOL{1};
        };
    }

    int queries = 0;
    int stores = 0;
    std::vector<ProtectCall> protectCalls;

private:
    struct Page {
        bool committed = true;
        DWORD protect = PAGE_READWRITE;
    };

    int PageOf(uintptr_t address) const {
        const uintptr_t base = reinterpret_cast<uintptr_t>(base_);
        if (address < base || address >= base + pages_.size() * kPageSize) return -1;
        return static_cast<int>((address - base) / kPageSize);
    }

    SIZE_T Query(uintptr_t address, PMEMORY_BASIC_INFORMATION info, SIZE_T length) const {
        if (length < sizeof *info) return 0;
        *info = MEMORY_BASIC_INFORMATION{};
        const uintptr_t pageStart = address & ~uintptr_t(kPageSize - 1);
        info->BaseAddress = reinterpret_cast<LPVOID>(pageStart);
        info->RegionSize = kPageSize;
        const int page = PageOf(address);
        if (page < 0 || !pages_[page].committed) {
            info->State = MEM_FREE;
            info->Protect = PAGE_NOACCESS;
        } else {
            info->AllocationBase = base_;
            info->AllocationProtect = PAGE_READWRITE;
            info->State = MEM_COMMIT;
            info->Protect = pages_[page].protect;
        }
        return sizeof *info;
    }

    static bool Writable(const Page& p) {
        return p.committed && (p.protect & PAGE_GUARD) == 0 &&
               (p.protect & (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE |
                             PAGE_EXECUTE_WRITECOPY)) != 0;
    }

    // The real protection that matches what the fakes report: no more access than they allow.
    void Apply(int page) {
        const Page& p = pages_[page];
        const DWORD kind = p.protect & 0xFF;
        const bool usable = p.committed && (p.protect & PAGE_GUARD) == 0;
        const bool writable = Writable(p);
        const bool readable = usable && (writable || (kind & (PAGE_READONLY | PAGE_EXECUTE_READ)));
        void* start = Pointer(size_t(page) * kPageSize);
#ifdef _WIN32
        DWORD previous = 0;
        ::VirtualProtect(start, kPageSize,
                         writable ? PAGE_READWRITE : readable ? PAGE_READONLY : PAGE_NOACCESS,
                         &previous);
#else
        ::mprotect(start, kPageSize, writable ? PROT_READ | PROT_WRITE : readable ? PROT_READ : PROT_NONE);
#endif
    }

    std::vector<Page> pages_;
    void* base_ = nullptr;
};

}  // namespace fake
