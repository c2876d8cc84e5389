#include "registry.h"

#include <cstring>

#include "platform.h"
#include "text.h"

namespace config {

namespace {

constexpr DWORD kNameBufferSize = 1024;
constexpr DWORD kDataBufferSize = 1024;
constexpr DWORD kErrorTextBufferSize = 256;
constexpr LONG kInvalidParameter = 87;  // ERROR_INVALID_PARAMETER
constexpr REGSAM kWriteAccess = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY |
                                KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK;

// The name the platform stored, up to its NUL (or the buffer's end, should the NUL be missing).
std::string StoredName(const char* buffer, DWORD size) {
    return TrimSpaces(std::string(buffer, strnlen(buffer, size)));
}

std::string HexOfStoredBytes(const BYTE* data, DWORD length) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text = "&h";
    // Stored little-endian: the most significant byte is the last one.
    for (DWORD i = length; i > 0; --i) {
        text += kDigits[data[i - 1] >> 4];
        text += kDigits[data[i - 1] & 0x0F];
    }
    return text;
}

// Parses a REG_DWORD's text: decimal with an optional sign, or "&h" hexadecimal. Nothing else.
bool ParseDword(const std::string& text, DWORD* number) {
    std::string::size_type i = 0;
    unsigned base = 10;
    bool negative = false;
    if (text.size() > 2 && text[0] == '&' && (text[1] == 'h' || text[1] == 'H')) {
        base = 16;
        i = 2;
    } else if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i >= text.size()) return false;
    unsigned long long value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return false;
        value = value * base + digit;
        if (value > 0xFFFFFFFFull) return false;
    }
    if (negative && value > 0x80000000ull) return false;
    *number = static_cast<DWORD>(negative ? (0ull - value) : value);
    return true;
}

// Opens the key with access and collects the names that enumerate(key, index, buffer) stores for
// index 0, 1, 2, ... until it first fails; empty when the path is invalid or the key will not open.
template <typename Enumerate>
std::vector<std::string> ListNames(HKEY root, const std::string& path, REGSAM access, Enumerate enumerate) {
    std::vector<std::string> names;
    if (!IsValidKeyPath(path)) return names;
    HKEY key = nullptr;
    if (platform::RegOpenKeyExA(root, path.c_str(), 0, access, &key) != ERROR_SUCCESS) return names;
    for (DWORD index = 0;; ++index) {
        char name[kNameBufferSize] = {};
        if (enumerate(key, index, name) != ERROR_SUCCESS) break;
        names.push_back(StoredName(name, kNameBufferSize));
    }
    platform::RegCloseKey(key);
    return names;
}

std::optional<RegistryError> ErrorOf(LONG result) {
    if (result == ERROR_SUCCESS) return std::nullopt;
    // The registry functions return their error code rather than setting the thread's last error,
    // so the returned code is the one that describes this failure.
    return RegistryError{result, GetApiErrorText(static_cast<DWORD>(result))};
}

}  // namespace

bool IsValidKeyPath(const std::string& path) {
    if (path.empty()) return true;
    if (path.front() == '\\' || path.back() == '\\') return false;
    return path.find("\\\\") == std::string::npos;
}

std::vector<std::string> GetRegistrySubkeys(HKEY root, const std::string& path) {
    return ListNames(root, path, KEY_ENUMERATE_SUB_KEYS, [](HKEY key, DWORD index, char* name) {
        return platform::RegEnumKeyA(key, index, name, kNameBufferSize);
    });
}

std::string GetRegistryValue(HKEY root, const std::string& path, const std::string& valueName,
                             const std::string& defaultValue) {
    if (!IsValidKeyPath(path)) return defaultValue;
    HKEY key = nullptr;
    if (platform::RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return defaultValue;
    }
    BYTE data[kDataBufferSize] = {};
    DWORD type = REG_NONE;
    DWORD length = kDataBufferSize;
    const LONG result = platform::RegQueryValueExA(key, valueName.c_str(), nullptr, &type, data, &length);
    platform::RegCloseKey(key);
    if (result != ERROR_SUCCESS || length == 0 || length > kDataBufferSize) return defaultValue;

    if (type == REG_SZ) {
        // A text loses its terminating NUL; one stored without it is taken whole.
        const DWORD textLength = data[length - 1] == 0 ? length - 1 : length;
        return std::string(reinterpret_cast<const char*>(data), textLength);
    }
    if (type == REG_DWORD) {
        // All stored bytes count here: a zero top byte is part of the number, not a terminator.
        return HexOfStoredBytes(data, length);
    }
    return defaultValue;
}

std::vector<std::string> GetRegistryValueNames(HKEY root, const std::string& path) {
    return ListNames(root, path, KEY_QUERY_VALUE, [](HKEY key, DWORD index, char* name) {
        // The data is read only because the platform asks for a place to put it.
        BYTE data[kDataBufferSize];
        DWORD nameSize = kNameBufferSize;
        DWORD dataSize = kDataBufferSize;
        DWORD type = REG_NONE;
        return platform::RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize);
    });
}

void CreateRegistryKey(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (platform::RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kWriteAccess,
                                  nullptr, &key, &disposition) == ERROR_SUCCESS) {
        platform::RegCloseKey(key);
    }
}

LONG WriteRegistryData(HKEY key, const std::string& valueName, DWORD type, const std::string& value) {
    if (type == REG_SZ) {
        return platform::RegSetValueExA(key, valueName.c_str(), 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(value.c_str()),
                                        static_cast<DWORD>(value.size() + 1));
    }
    if (type == REG_DWORD) {
        DWORD number = 0;
        if (!ParseDword(value, &number)) return kInvalidParameter;
        BYTE bytes[4];
        std::memcpy(bytes, &number, sizeof bytes);
        return platform::RegSetValueExA(key, valueName.c_str(), 0, REG_DWORD, bytes, sizeof bytes);
    }
    return 0;
}

void SetRegistryValue(HKEY root, const std::string& path, const std::string& valueName,
                      const std::string& value, DWORD type) {
    CreateRegistryKey(root, path);
    HKEY key = nullptr;
    if (platform::RegOpenKeyExA(root, path.c_str(), 0, kWriteAccess, &key) != ERROR_SUCCESS) return;
    WriteRegistryData(key, valueName, type, value);
    platform::RegCloseKey(key);
}

std::optional<RegistryError> DeleteRegistryKey(HKEY root, const std::string& path) {
    return ErrorOf(platform::RegDeleteKeyA(root, path.c_str()));
}

std::optional<RegistryError> DeleteRegistryValue(HKEY key, const std::string& valueName) {
    return ErrorOf(platform::RegDeleteValueA(key, valueName.c_str()));
}

std::string GetApiErrorText(DWORD errorCode) {
    char buffer[kErrorTextBufferSize] = {};
    platform::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, errorCode,
                             0, buffer, kErrorTextBufferSize - 1, nullptr);
    return StoredName(buffer, kErrorTextBufferSize);
}

}  // namespace config
