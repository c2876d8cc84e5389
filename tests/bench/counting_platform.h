// The shim's seam for the hot paths' benchmark: every operation counts its calls and answers as a
// quiet game would, at once and without allocating: a 640 x 480 client area whose origin is at
// 100, 50 on a 1920 x 1080 desktop, and writable aim targets. An operation that no hot path should
// reach aborts the benchmark.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform_types.h"

namespace bench {

// The platform calls the hot paths may make (the Raw Input read is bound, not part of the seam,
// but counts as one).
enum SeamCall {
    kGetClientRect,
    kScreenToClient,
    kGetRawInputData,
    kGetDesktopWindow,
    kGetWindowRect,
    kGetPropA,
    kCallWindowProcA,
    kVirtualQuery,
    kStoreGuarded,
    kGetTickCount,
    kReadFile,
    kGetOverlappedResult,
    kGetLastError,
    kGetCurrentThreadId,
    kOpenCurrentThread,
    kWaitForSingleObject,
    kSeamCallCount
};
extern const char* const kSeamCallNames[kSeamCallCount];
extern uint64_t seamCalls[kSeamCallCount];

const HWND kGameWindow = reinterpret_cast<HWND>(0x1000);

// The game's own window procedure, which passed-on messages reach.
LRESULT CALLBACK GameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The device of a gun read from a Linux input device (any handle): a read takes at once, as whole
// 16-byte records, what its queue holds, and stays in flight when the queue is empty.
// QueueGunRecords adds to the queue; CompleteGunRead completes the read in flight with `bytes`, as
// Wine does when records come (false when no read is in flight).
void QueueGunRecords(const uint8_t* bytes, size_t size);
bool CompleteGunRead(const uint8_t* bytes, size_t size);

// The memory that VirtualQuery describes as committed and writable, and that StoreGuarded stores
// into; everything else is free.
void SetGameMemory(const void* base, size_t size);

}  // namespace bench
