// modRegistry: registry operations by key path below a root key (HKEY_LOCAL_MACHINE and the like).
// Reads fall back to their defaults on any failure; the two deletes report an error to the caller.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config_types.h"

namespace config {

// The error that a delete reports: the system error code and its text.
struct RegistryError {
    LONG Number = 0;
    std::string Description;
};

// True when path neither begins nor ends with "\" and holds no "\\". "" is valid (the root key).
bool IsValidKeyPath(const std::string& path);

// Names of the direct subkeys of the key, in the registry's order; empty on any failure.
std::vector<std::string> GetRegistrySubkeys(HKEY root, const std::string& path);

// The value as text: REG_SZ as stored (without its terminating NUL); REG_DWORD as "&h" followed by
// the stored bytes, most significant first, two upper-case hexadecimal digits each ("&h0000002A" for
// 42); defaultValue for any other type, a missing key or value, or data over 1024 bytes.
std::string GetRegistryValue(HKEY root, const std::string& path, const std::string& valueName,
                             const std::string& defaultValue = std::string());

// Names of the key's values, in the registry's order; a value whose data exceeds 1024 bytes ends
// the list there.
std::vector<std::string> GetRegistryValueNames(HKEY root, const std::string& path);

// Creates the key (and the keys above it) when missing. Results are ignored.
void CreateRegistryKey(HKEY root, const std::string& path);

// Stores value under valueName in the open key. REG_SZ stores the text and one NUL. REG_DWORD
// stores the number that value holds as 4 bytes: decimal with an optional sign, or "&h" followed by
// hexadecimal digits (the form GetRegistryValue yields); a text that is neither stores nothing and
// gives ERROR_INVALID_PARAMETER. Other types store nothing and give 0. Otherwise the result of
// RegSetValueExA.
LONG WriteRegistryData(HKEY key, const std::string& valueName, DWORD type, const std::string& value);

// Creates the key when missing and stores the value there (see WriteRegistryData). Results are
// ignored.
void SetRegistryValue(HKEY root, const std::string& path, const std::string& valueName,
                      const std::string& value, DWORD type);

// Delete a key (which must have no subkeys) or a value; nothing on success, else the error.
std::optional<RegistryError> DeleteRegistryKey(HKEY root, const std::string& path);
std::optional<RegistryError> DeleteRegistryValue(HKEY key, const std::string& valueName);

// The system's message for an error code, without surrounding spaces (its closing line break
// stays); "" when the system has none.
std::string GetApiErrorText(DWORD errorCode);

}  // namespace config
