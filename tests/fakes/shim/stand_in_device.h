// A stand-in for a real keyboard or mouse of the platform library, cheap and without recording:
// GetDeviceState copies a prepared state into the caller's buffer, GetDeviceData hands out no
// records, Acquire and SetCooperativeLevel succeed. For fuzz targets, thread stress tests and the
// benchmark, which call the proxies millions of times. Header only: the benchmark links no fakes.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform_types.h"
#include "proxies.h"

namespace fake {

struct StandInDevice {
    // What GetDeviceState delivers: the first min(cbData, stateSize) bytes of `state`, and `result`.
    const BYTE* state = nullptr;
    size_t stateSize = 0;
    HRESULT result = DI_OK;
    // The last GetDeviceData call: whether it had a record array, and the count it was given.
    bool dataHadArray = false;
    DWORD dataCountIn = 0;

    IDirectInputDeviceA* device() { return reinterpret_cast<IDirectInputDeviceA*>(&object_); }

private:
    static StandInDevice* Of(IDirectInputDeviceA* self) {
        return reinterpret_cast<Object*>(self)->owner;
    }
    static HRESULT STDMETHODCALLTYPE GetDeviceState(IDirectInputDeviceA* self, DWORD cbData,
                                                    LPVOID lpvData) {
        StandInDevice* device = Of(self);
        size_t n = cbData < device->stateSize ? cbData : device->stateSize;
        if (lpvData != nullptr && n > 0) std::memcpy(lpvData, device->state, n);
        return device->result;
    }
    static HRESULT STDMETHODCALLTYPE GetDeviceData(IDirectInputDeviceA* self, DWORD,
                                                   LPDIDEVICEOBJECTDATA rgdod, LPDWORD pdwInOut,
                                                   DWORD) {
        StandInDevice* device = Of(self);
        device->dataHadArray = rgdod != nullptr;
        device->dataCountIn = pdwInOut != nullptr ? *pdwInOut : 0;
        if (pdwInOut != nullptr) *pdwInOut = 0;
        return device->result;
    }
    static HRESULT STDMETHODCALLTYPE Acquire(IDirectInputDeviceA*) { return DI_OK; }
    static HRESULT STDMETHODCALLTYPE SetCooperativeLevel(IDirectInputDeviceA*, HWND, DWORD) {
        return DI_OK;
    }
    static constexpr IDirectInputDeviceAVtbl kTable = [] {
        IDirectInputDeviceAVtbl table{};
        table.GetDeviceState = &GetDeviceState;
        table.GetDeviceData = &GetDeviceData;
        table.Acquire = &Acquire;
        table.SetCooperativeLevel = &SetCooperativeLevel;
        return table;
    }();

    // The platform's object layout: the table pointer first.
    struct Object {
        const IDirectInputDeviceAVtbl* lpVtbl;
        StandInDevice* owner;
    };
    Object object_{&kTable, this};
};

// A proxy of the kind the shim hands out (the keyboard or mouse table) around a stand-in.
struct StandInProxy {
    StandInProxy(const IDirectInputDeviceAVtbl& table, StandInDevice& inner)
        : proxy{&table, inner.device()} {}
    IDirectInputDeviceA* device() { return reinterpret_cast<IDirectInputDeviceA*>(&proxy); }
    // Calls the proxy through its table, as the game does.
    const IDirectInputDeviceAVtbl* table() const {
        return static_cast<const IDirectInputDeviceAVtbl*>(proxy.table);
    }
    DeviceProxy proxy;
};

}  // namespace fake
