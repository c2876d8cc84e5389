// A registry for the configuration tool's fuzz targets: device keys where the friendly-name
// look-up searches (and elsewhere), holding values of any type and size, with and without a
// terminating NUL; and, on request, registry functions that misbehave within their contract
// (names that fill the buffer without a NUL, lengths that do not match the data).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "fake_config_platform.h"
#include "fake_registry.h"
#include "fuzz_support.h"
#include "text.h"

namespace fuzz {

const char kEnumPath[] = "SYSTEM\\CurrentControlSet\\Enum\\";

// Where a look-up for this device name goes: its USB parent's key and its own device key.
inline std::vector<std::string> KeyPathsFor(const std::string& deviceName) {
    const std::vector<std::string> parts = config::SplitText(deviceName, '#');
    if (parts.size() < 3) return {};
    const auto slash = parts[0].rfind('\\');
    const std::string deviceClass = slash == std::string::npos ? parts[0] : parts[0].substr(slash + 1);
    return {std::string(kEnumPath) + "USB\\" + parts[1],
            std::string(kEnumPath) + deviceClass + "\\" + parts[1] + "\\" + parts[2]};
}

inline void FillRegistry(Input& in, fake::Registry& registry, const std::vector<std::string>& deviceNames) {
    std::vector<std::string> paths;
    for (const std::string& name : deviceNames) {
        for (const std::string& path : KeyPathsFor(name)) paths.push_back(path);
    }
    const uint32_t values = in.Below(8);
    for (uint32_t i = 0; i < values; ++i) {
        std::string path = !paths.empty() && in.Below(4) != 0 ? paths[in.Below(paths.size())]
                                                               : std::string(kEnumPath) + in.CText(12);
        // A USB parent's child keys: the subkeys that the HID search reads "ParentIdPrefix" from.
        if (in.Bool()) path += "\\" + in.CText(12);
        static const char* const kNames[] = {"ParentIdPrefix", "DeviceDesc", "LocationInformation"};
        const std::string name = in.Below(4) != 0 ? kNames[in.Below(3)] : in.CText(8);
        static const DWORD kTypes[] = {REG_SZ, REG_SZ, REG_DWORD, REG_BINARY, REG_EXPAND_SZ, REG_MULTI_SZ};
        const DWORD type = in.Below(8) != 0 ? kTypes[in.Below(6)] : in.Take<DWORD>();
        // Up to a little over the readers' 1024-byte buffer.
        std::vector<BYTE> data;
        if (in.Below(16) == 0) {
            data.assign(1020 + in.Below(10), 'x');
        } else {
            data = in.Bytes(40);
        }
        if (in.Bool()) data.push_back(0);
        registry.SetValue(path, name, type, std::move(data));
    }
}

// Replaces some registry functions with ones that still write only within the caller's buffer
// but say odd things about it.
inline void MisbehaveRegistry(Input& in, fake::ConfigPlatform& fakes) {
    if (in.Below(4) == 0) {
        auto query = fakes.RegQueryValueExA;
        const DWORD claimed = in.Take<DWORD>();
        fakes.RegQueryValueExA = [query, claimed](HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type,
                                                  LPBYTE data, LPDWORD size) -> LONG {
            const LONG result = query(key, name, reserved, type, data, size);
            if (result == ERROR_SUCCESS && size != nullptr) *size = claimed;
            return result;
        };
    }
    if (in.Below(4) == 0) {
        auto enumerate = fakes.RegEnumKeyA;
        const DWORD unterminated = in.Below(3);
        fakes.RegEnumKeyA = [enumerate, unterminated](HKEY key, DWORD index, LPSTR name, DWORD size) -> LONG {
            if (index < unterminated) {
                std::memset(name, ' ' + static_cast<char>(index), size);  // no NUL anywhere
                return ERROR_SUCCESS;
            }
            return enumerate(key, index - unterminated, name, size);
        };
    }
}

}  // namespace fuzz
