// An overlapped read as the system keeps its record, for the fake devices of the Linux gun tests:
// Internal holds the read's status (pending while it is in flight), InternalHigh the bytes read;
// GetOverlappedResult answers from them as the platform does.
#pragma once

#include <gtest/gtest.h>

#include <ios>

#include "platform_types.h"

namespace fake {

constexpr ULONG_PTR kStatusPending = 0x103;
constexpr ULONG_PTR kStatusCancelled = 0xC0000120;   // cancelled: its thread ended, or a close
constexpr ULONG_PTR kStatusDeviceGone = 0xC000000E;  // what a read of an unplugged device ends with

// GetOverlappedResult without waiting: FALSE with ERROR_IO_INCOMPLETE while the read is in flight,
// TRUE with the bytes once it has succeeded, FALSE with its status's Win32 error once it has failed.
inline BOOL OverlappedResult(const OVERLAPPED& overlapped, LPDWORD bytes, DWORD& lastError) {
    if (overlapped.Internal == kStatusPending) {
        lastError = ERROR_IO_INCOMPLETE;
        return FALSE;
    }
    *bytes = static_cast<DWORD>(overlapped.InternalHigh);
    switch (overlapped.Internal) {
    case 0:
        return TRUE;
    case kStatusCancelled:
        lastError = ERROR_OPERATION_ABORTED;
        return FALSE;
    case kStatusDeviceGone:
        lastError = ERROR_DEVICE_NOT_CONNECTED;
        return FALSE;
    default:
        ADD_FAILURE() << "a read ended with a status the fake does not know: 0x" << std::hex
                      << overlapped.Internal;
        lastError = ERROR_GEN_FAILURE;
        return FALSE;
    }
}

}  // namespace fake
