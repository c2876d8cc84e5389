// Host stand-in for the DirectInput header (version 7 interfaces, C layout): records, constants
// and method tables with the target's member names, slot order and argument types, so that the
// proxy code compiles unchanged against fake COM objects.
#pragma once
#include <windows.h>

#ifndef DIRECTINPUT_VERSION
// A build that defines the version before including this keeps its own value; the tables below are
// declared the same whatever the macro holds.
#define DIRECTINPUT_VERSION 0x0700
#endif

#define DI_OK S_OK
// Both this and DI_BUFFEROVERFLOW are S_FALSE, a success code, so SUCCEEDED passes them and code
// cannot tell the two apart by value.
#define DI_NOTATTACHED S_FALSE
#define DI_BUFFEROVERFLOW S_FALSE
// Each error code here has the HRESULT high bit set, so FAILED is true for it, unlike the two
// S_FALSE successes above.
#define DIERR_NOTINITIALIZED ((HRESULT)0x80070015L)
#define DIERR_INVALIDPARAM E_INVALIDARG
#define DIERR_NOTACQUIRED ((HRESULT)0x8007000CL)
#define DIERR_INPUTLOST ((HRESULT)0x8007001EL)
#define DIERR_OUTOFMEMORY E_OUTOFMEMORY
#define DIERR_GENERIC E_FAIL

// The cooperative-level values are separate bits, so a caller ORs one of exclusive or nonexclusive
// with one of foreground or background into the dwFlags of SetCooperativeLevel.
#define DISCL_EXCLUSIVE 0x00000001
#define DISCL_NONEXCLUSIVE 0x00000002
#define DISCL_FOREGROUND 0x00000004
#define DISCL_BACKGROUND 0x00000008
// A flag for the dwFlags of GetDeviceData.
#define DIGDD_PEEK 0x00000001
#ifndef INFINITE
// Defined only when windows.h has not already done so, so the two definitions cannot clash.
#define INFINITE 0xFFFFFFFF
#endif

// Only the scan codes named here exist on the host; a key the shim or a test needs beyond these
// must be added here.
#define DIK_ESCAPE 0x01
#define DIK_1 0x02
#define DIK_2 0x03
#define DIK_RETURN 0x1C
#define DIK_LCONTROL 0x1D
#define DIK_A 0x1E
#define DIK_S 0x1F
#define DIK_D 0x20
#define DIK_SPACE 0x39
#define DIK_F1 0x3B
#define DIK_F12 0x58

// Three LONG axes then four button bytes, 16 bytes with the usual packing; GetDeviceState's cbData
// tells a callee which of the two state records the caller passed.
typedef struct DIMOUSESTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[4];
} DIMOUSESTATE, *LPDIMOUSESTATE;

// The same as DIMOUSESTATE but with eight button bytes, so 20 bytes against 16; the first 16 bytes
// of both lay out alike.
typedef struct DIMOUSESTATE2 {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[8];
} DIMOUSESTATE2, *LPDIMOUSESTATE2;

// One buffered event of four DWORDs, 16 bytes; GetDeviceData and SendDeviceData take cbObjectData
// so each side can check this record size.
typedef struct DIDEVICEOBJECTDATA {
    DWORD dwOfs;
    DWORD dwData;
    DWORD dwTimeStamp;
    DWORD dwSequence;
} DIDEVICEOBJECTDATA, *LPDIDEVICEOBJECTDATA;
typedef const DIDEVICEOBJECTDATA* LPCDIDEVICEOBJECTDATA;

// Records that the shim only passes through: left incomplete on purpose.
struct DIDEVCAPS;
struct DIPROPHEADER;
struct DIDEVICEOBJECTINSTANCEA;
struct DIDEVICEINSTANCEA;
struct DIDATAFORMAT;
struct DIEFFECT;
struct DIEFFECTINFOA;
struct DIEFFESCAPE;
struct DIFILEEFFECT;
struct IDirectInputEffect;
struct IDirectInputW;
// Pointers to the incomplete records can be stored and passed on, but any sizeof or member access
// through them fails to compile.
typedef DIDEVCAPS* LPDIDEVCAPS;
typedef DIPROPHEADER* LPDIPROPHEADER;
typedef const DIPROPHEADER* LPCDIPROPHEADER;
typedef DIDEVICEOBJECTINSTANCEA* LPDIDEVICEOBJECTINSTANCEA;
typedef DIDEVICEINSTANCEA* LPDIDEVICEINSTANCEA;
typedef const DIDEVICEINSTANCEA* LPCDIDEVICEINSTANCEA;
typedef const DIDEVICEOBJECTINSTANCEA* LPCDIDEVICEOBJECTINSTANCEA;
typedef const DIDATAFORMAT* LPCDIDATAFORMAT;
typedef const DIEFFECT* LPCDIEFFECT;
typedef DIEFFECTINFOA* LPDIEFFECTINFOA;
typedef const DIEFFECTINFOA* LPCDIEFFECTINFOA;
typedef DIEFFESCAPE* LPDIEFFESCAPE;
typedef DIFILEEFFECT* LPDIFILEEFFECT;
typedef const DIFILEEFFECT* LPCDIFILEEFFECT;
typedef IDirectInputEffect* LPDIRECTINPUTEFFECT;
typedef IDirectInputW* LPDIRECTINPUTW;

// Enumeration callbacks take the item and the caller's pvRef and return a BOOL to the enumerator.
typedef BOOL(CALLBACK* LPDIENUMDEVICESCALLBACKA)(LPCDIDEVICEINSTANCEA, LPVOID);
typedef BOOL(CALLBACK* LPDIENUMDEVICEOBJECTSCALLBACKA)(LPCDIDEVICEOBJECTINSTANCEA, LPVOID);
typedef BOOL(CALLBACK* LPDIENUMEFFECTSCALLBACKA)(LPCDIEFFECTINFOA, LPVOID);
typedef BOOL(CALLBACK* LPDIENUMCREATEDEFFECTOBJECTSCALLBACK)(LPDIRECTINPUTEFFECT, LPVOID);
typedef BOOL(CALLBACK* LPDIENUMEFFECTSINFILECALLBACK)(LPCDIFILEEFFECT, LPVOID);

// Declared ahead so the method tables below can name their own interface as the self argument.
struct IDirectInputDeviceA;
struct IDirectInputDevice2A;
struct IDirectInputDevice7A;
typedef IDirectInputDeviceA* LPDIRECTINPUTDEVICEA;
typedef IDirectInputDevice2A* LPDIRECTINPUTDEVICE2A;
typedef IDirectInputDevice7A* LPDIRECTINPUTDEVICE7A;

// Expands to the base device methods in table order, each taking This* self first; moving, adding
// or removing a line here shifts every later slot in all three device tables.
#define MORVANE_HOST_DEVICE_BASE_SLOTS(This)                                                      \
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(This * self, REFIID riid, void** ppvObject);      \
    ULONG(STDMETHODCALLTYPE* AddRef)(This * self);                                               \
    ULONG(STDMETHODCALLTYPE* Release)(This * self);                                              \
    HRESULT(STDMETHODCALLTYPE* GetCapabilities)(This * self, LPDIDEVCAPS lpDIDevCaps);           \
    HRESULT(STDMETHODCALLTYPE* EnumObjects)(This * self, LPDIENUMDEVICEOBJECTSCALLBACKA lpCallback, \
                                            LPVOID pvRef, DWORD dwFlags);                        \
    HRESULT(STDMETHODCALLTYPE* GetProperty)(This * self, REFGUID rguidProp, LPDIPROPHEADER pdiph); \
    HRESULT(STDMETHODCALLTYPE* SetProperty)(This * self, REFGUID rguidProp, LPCDIPROPHEADER pdiph); \
    HRESULT(STDMETHODCALLTYPE* Acquire)(This * self);                                            \
    HRESULT(STDMETHODCALLTYPE* Unacquire)(This * self);                                          \
    HRESULT(STDMETHODCALLTYPE* GetDeviceState)(This * self, DWORD cbData, LPVOID lpvData);       \
    HRESULT(STDMETHODCALLTYPE* GetDeviceData)(This * self, DWORD cbObjectData,                   \
                                              LPDIDEVICEOBJECTDATA rgdod, LPDWORD pdwInOut,      \
                                              DWORD dwFlags);                                    \
    HRESULT(STDMETHODCALLTYPE* SetDataFormat)(This * self, LPCDIDATAFORMAT lpdf);                \
    HRESULT(STDMETHODCALLTYPE* SetEventNotification)(This * self, HANDLE hEvent);                \
    HRESULT(STDMETHODCALLTYPE* SetCooperativeLevel)(This * self, HWND hwnd, DWORD dwFlags);      \
    HRESULT(STDMETHODCALLTYPE* GetObjectInfo)(This * self, LPDIDEVICEOBJECTINSTANCEA pdidoi,     \
                                              DWORD dwObj, DWORD dwHow);                         \
    HRESULT(STDMETHODCALLTYPE* GetDeviceInfo)(This * self, LPDIDEVICEINSTANCEA pdidi);           \
    HRESULT(STDMETHODCALLTYPE* RunControlPanel)(This * self, HWND hwndOwner, DWORD dwFlags);     \
    HRESULT(STDMETHODCALLTYPE* Initialize)(This * self, HINSTANCE hinst, DWORD dwVersion, REFGUID rguid);

// The methods appended after the base slots; the 2A and 7A tables both include them, so their
// shared slots stay at the same positions.
#define MORVANE_HOST_DEVICE2_SLOTS(This)                                                          \
    HRESULT(STDMETHODCALLTYPE* CreateEffect)(This * self, REFGUID rguid, LPCDIEFFECT lpeff,      \
                                             LPDIRECTINPUTEFFECT* ppdeff, LPUNKNOWN punkOuter);  \
    HRESULT(STDMETHODCALLTYPE* EnumEffects)(This * self, LPDIENUMEFFECTSCALLBACKA lpCallback,     \
                                            LPVOID pvRef, DWORD dwEffType);                      \
    HRESULT(STDMETHODCALLTYPE* GetEffectInfo)(This * self, LPDIEFFECTINFOA pdei, REFGUID rguid); \
    HRESULT(STDMETHODCALLTYPE* GetForceFeedbackState)(This * self, LPDWORD pdwOut);              \
    HRESULT(STDMETHODCALLTYPE* SendForceFeedbackCommand)(This * self, DWORD dwFlags);            \
    HRESULT(STDMETHODCALLTYPE* EnumCreatedEffectObjects)(                                        \
        This * self, LPDIENUMCREATEDEFFECTOBJECTSCALLBACK lpCallback, LPVOID pvRef, DWORD fl);    \
    HRESULT(STDMETHODCALLTYPE* Escape)(This * self, LPDIEFFESCAPE pesc);                         \
    HRESULT(STDMETHODCALLTYPE* Poll)(This * self);                                               \
    HRESULT(STDMETHODCALLTYPE* SendDeviceData)(This * self, DWORD cbObjectData,                  \
                                               LPCDIDEVICEOBJECTDATA rgdod, LPDWORD pdwInOut,    \
                                               DWORD fl);

// The first-version table: base slots only.
struct IDirectInputDeviceAVtbl {
    MORVANE_HOST_DEVICE_BASE_SLOTS(IDirectInputDeviceA)
};
struct IDirectInputDevice2AVtbl {
    MORVANE_HOST_DEVICE_BASE_SLOTS(IDirectInputDevice2A)
    MORVANE_HOST_DEVICE2_SLOTS(IDirectInputDevice2A)
};
// The version 7 table: base slots, the Device2 slots, then the two effect-file methods at the end.
struct IDirectInputDevice7AVtbl {
    MORVANE_HOST_DEVICE_BASE_SLOTS(IDirectInputDevice7A)
    MORVANE_HOST_DEVICE2_SLOTS(IDirectInputDevice7A)
    HRESULT(STDMETHODCALLTYPE* EnumEffectsInFile)(IDirectInputDevice7A* self, LPCSTR lpszFileName,
                                                  LPDIENUMEFFECTSINFILECALLBACK pec, LPVOID pvRef,
                                                  DWORD dwFlags);
    // The last slot of the version 7 device table.
    HRESULT(STDMETHODCALLTYPE* WriteEffectToFile)(IDirectInputDevice7A* self, LPCSTR lpszFileName,
                                                  DWORD dwEntries, LPDIFILEEFFECT rgDiFileEft,
                                                  DWORD dwFlags);
};
// The object holds only its table pointer as first member, so a fake can point lpVtbl at its own
// table and callers reach a method through self->lpVtbl->Method(self, ...).
struct IDirectInputDeviceA {
    IDirectInputDeviceAVtbl* lpVtbl;
};
struct IDirectInputDevice2A {
    IDirectInputDevice2AVtbl* lpVtbl;
};
struct IDirectInputDevice7A {
    IDirectInputDevice7AVtbl* lpVtbl;
};

// Declared ahead so the DirectInput tables can take themselves as self.
struct IDirectInputA;
struct IDirectInput2A;
struct IDirectInput7A;
typedef IDirectInputA* LPDIRECTINPUTA;
typedef IDirectInput2A* LPDIRECTINPUT2A;
typedef IDirectInput7A* LPDIRECTINPUT7A;

// The base slots of the DirectInput object; CreateDevice hands back an LPDIRECTINPUTDEVICEA in
// every version of the table, including the 7A one.
#define MORVANE_HOST_DIRECTINPUT_BASE_SLOTS(This)                                                  \
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(This * self, REFIID riid, void** ppvObject);       \
    ULONG(STDMETHODCALLTYPE* AddRef)(This * self);                                                \
    ULONG(STDMETHODCALLTYPE* Release)(This * self);                                               \
    HRESULT(STDMETHODCALLTYPE* CreateDevice)(This * self, REFGUID rguid,                          \
                                             LPDIRECTINPUTDEVICEA* lplpDirectInputDevice,         \
                                             LPUNKNOWN pUnkOuter);                                \
    HRESULT(STDMETHODCALLTYPE* EnumDevices)(This * self, DWORD dwDevType,                         \
                                            LPDIENUMDEVICESCALLBACKA lpCallback, LPVOID pvRef,    \
                                            DWORD dwFlags);                                       \
    HRESULT(STDMETHODCALLTYPE* GetDeviceStatus)(This * self, REFGUID rguidInstance);              \
    HRESULT(STDMETHODCALLTYPE* RunControlPanel)(This * self, HWND hwndOwner, DWORD dwFlags);      \
    HRESULT(STDMETHODCALLTYPE* Initialize)(This * self, HINSTANCE hinst, DWORD dwVersion);

struct IDirectInputAVtbl {
    MORVANE_HOST_DIRECTINPUT_BASE_SLOTS(IDirectInputA)
};
// Version 2 appends FindDevice after the base slots.
struct IDirectInput2AVtbl {
    MORVANE_HOST_DIRECTINPUT_BASE_SLOTS(IDirectInput2A)
    HRESULT(STDMETHODCALLTYPE* FindDevice)(IDirectInput2A* self, REFGUID rguid, LPCSTR pszName,
                                           LPGUID pguidInstance);
};
// Version 7 keeps FindDevice in the same slot as version 2 and adds CreateDeviceEx after it, which
// returns its device through a void** picked by riid.
struct IDirectInput7AVtbl {
    MORVANE_HOST_DIRECTINPUT_BASE_SLOTS(IDirectInput7A)
    HRESULT(STDMETHODCALLTYPE* FindDevice)(IDirectInput7A* self, REFGUID rguid, LPCSTR pszName,
                                           LPGUID pguidInstance);
    HRESULT(STDMETHODCALLTYPE* CreateDeviceEx)(IDirectInput7A* self, REFGUID rguid, REFIID riid,
                                               LPVOID* pvOut, LPUNKNOWN lpUnknownOuter);
};
// Like the device objects, only the table pointer, so the same self->lpVtbl call form applies.
struct IDirectInputA {
    IDirectInputAVtbl* lpVtbl;
};
struct IDirectInput2A {
    IDirectInput2AVtbl* lpVtbl;
};
struct IDirectInput7A {
    IDirectInput7AVtbl* lpVtbl;
};

#undef MORVANE_HOST_DEVICE_BASE_SLOTS
#undef MORVANE_HOST_DEVICE2_SLOTS
#undef MORVANE_HOST_DIRECTINPUT_BASE_SLOTS
