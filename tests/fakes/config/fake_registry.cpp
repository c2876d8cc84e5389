/*
 * Simulates HKEY_LOCAL_MACHINE as a map from lower-case key path to Key, each holding its subkey
 * names and values in creation order. Test setup fills it with AddKey, SetValue and SetText.
 * Install then binds the registry operations, which turn an HKEY plus subkey into a path with
 * resolve and keep each open key's path in handles_. Every open or create adds a new handle that
 * only RegCloseKey removes, so openHandles shows any left open.
 */
#include "fake_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace fake {

namespace {
constexpr LONG kNotFound = ERROR_FILE_NOT_FOUND;
constexpr LONG kInvalidHandle = 6;  // ERROR_INVALID_HANDLE

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

// Map keys are lower-cased, so lookups ignore case while subkey lists keep each name as first
// given.
std::string Registry::Lower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

Registry::Key* Registry::Find(const std::string& path) {
    auto found = keys_.find(Lower(path));
    // Points into keys_; std::map does not move elements, so the pointer holds until that key is
    // erased.
    return found == keys_.end() ? nullptr : &found->second;
}

bool Registry::HasKey(const std::string& path) const { return keys_.count(Lower(path)) != 0; }

const Registry::Value* Registry::FindValue(const std::string& path, const std::string& name) const {
    auto key = keys_.find(Lower(path));
    if (key == keys_.end()) return nullptr;
    for (const Value& value : key->second.values) {
        if (SameIgnoringCase(value.name, name)) return &value;
    }
    return nullptr;
}

// Walks the path segment by segment, so "Software\A\B" makes "software", "software\a" and
// "software\a\b" as needed, each listed under its parent. Existing keys are left alone, so
// repeating a call changes nothing.
void Registry::AddKey(const std::string& path) {
    std::string parent;
    std::string::size_type start = 0;
    // The <= lets the last segment, which has no backslash after it, be taken with end at the
    // string's end.
    while (start <= path.size()) {
        auto end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(start, end - start);
        const std::string full = parent.empty() ? name : parent + "\\" + name;
        if (!HasKey(full)) {
            keys_[Lower(full)] = Key{};
            // The first segment's parent is "", the root that keys_ starts with.
            keys_[Lower(parent)].subkeys.push_back(name);
        }
        parent = full;
        start = end + 1;
    }
}

void Registry::SetValue(const std::string& path, const std::string& name, DWORD type, std::vector<BYTE> data) {
    // AddKey runs first, so Find below cannot return nullptr.
    AddKey(path);
    Key* key = Find(path);
    for (Value& value : key->values) {
        // A value of the same name in any case keeps its place and first spelling, and takes the
        // new type and data.
        if (SameIgnoringCase(value.name, name)) {
            value.type = type;
            value.data = std::move(data);
            return;
        }
    }
    key->values.push_back({name, type, std::move(data)});
}

void Registry::SetText(const std::string& path, const std::string& name, const std::string& text) {
    std::vector<BYTE> data(text.begin(), text.end());
    // The NUL counts in the stored size, so "abc" is stored as four bytes.
    data.push_back(0);
    SetValue(path, name, REG_SZ, std::move(data));
}

void Registry::Install(ConfigPlatform& platform) {
    // A subkey of the open key (or of HKEY_LOCAL_MACHINE), or "" with *ok false.
    auto resolve = [this](HKEY key, LPCSTR subKey, bool* ok) -> std::string {
        std::string base;
        *ok = true;
        // HKEY_LOCAL_MACHINE needs no handle and stands for the root; any other key must be open
        // here, or the call fails with ERROR_INVALID_HANDLE.
        if (key != HKEY_LOCAL_MACHINE) {
            if (!handles_.count(key)) {
                *ok = false;
                return std::string();
            }
            base = handles_[key];
        }
        const std::string sub = subKey ? subKey : "";
        if (base.empty()) return sub;
        // An open "Software" with subKey "Foo" gives "Software\Foo"; a null or empty subKey names
        // the open key itself.
        return sub.empty() ? base : base + "\\" + sub;
    };
    auto open = [this](const std::string& path, PHKEY result) {
        // Each open takes a new number, even for a path already open, so every handle must be
        // closed on its own.
        HKEY handle = reinterpret_cast<HKEY>(nextHandle_++);
        handles_[handle] = path;
        *result = handle;
    };

    platform.RegOpenKeyExA = [this, resolve, open](HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) -> LONG {
        bool ok = false;
        const std::string path = resolve(key, subKey, &ok);
        // Recorded before any check, so failed opens are in opened too.
        opened.push_back(path);
        if (!ok) return kInvalidHandle;
        if (!HasKey(path)) return kNotFound;
        open(path, result);
        return ERROR_SUCCESS;
    };
    platform.RegCreateKeyExA = [this, resolve, open](HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM,
                                                     LPSECURITY_ATTRIBUTES, PHKEY result,
                                                     LPDWORD disposition) -> LONG {
        bool ok = false;
        const std::string path = resolve(key, subKey, &ok);
        if (!ok) return kInvalidHandle;
        // Set before AddKey, which would otherwise make every key look existing.
        if (disposition) *disposition = HasKey(path) ? 2 : 1;  // opened existing / created new
        AddKey(path);
        open(path, result);
        return ERROR_SUCCESS;
    };
    platform.RegCloseKey = [this](HKEY key) -> LONG {
        // Closing an unknown or already closed handle returns ERROR_INVALID_HANDLE.
        return handles_.erase(key) ? ERROR_SUCCESS : kInvalidHandle;
    };
    platform.RegEnumKeyA = [this](HKEY key, DWORD index, LPSTR name, DWORD nameSize) -> LONG {
        if (!handles_.count(key)) return kInvalidHandle;
        const Key* found = Find(handles_[key]);
        // A key deleted while a handle on it is still open enumerates as empty.
        if (!found || index >= found->subkeys.size()) return ERROR_NO_MORE_ITEMS;
        const std::string& subkey = found->subkeys[index];
        // nameSize counts the NUL: a 5-character name needs 6.
        if (subkey.size() + 1 > nameSize) return ERROR_MORE_DATA;
        std::memcpy(name, subkey.c_str(), subkey.size() + 1);
        return ERROR_SUCCESS;
    };
    platform.RegEnumValueA = [this](HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPDWORD type,
                                    LPBYTE data, LPDWORD dataSize) -> LONG {
        if (!handles_.count(key)) return kInvalidHandle;
        const Key* found = Find(handles_[key]);
        if (!found || index >= found->values.size()) return ERROR_NO_MORE_ITEMS;
        const Value& value = found->values[index];
        // *nameSize goes in counting the NUL and comes out without it. Both size checks come
        // before any copy, so ERROR_MORE_DATA leaves every output as it was.
        if (value.name.size() + 1 > *nameSize) return ERROR_MORE_DATA;
        // With data null the call reports only name, type and size.
        if (data && value.data.size() > *dataSize) return ERROR_MORE_DATA;
        std::memcpy(name, value.name.c_str(), value.name.size() + 1);
        *nameSize = static_cast<DWORD>(value.name.size());
        if (type) *type = value.type;
        if (data && !value.data.empty()) std::memcpy(data, value.data.data(), value.data.size());
        if (dataSize) *dataSize = static_cast<DWORD>(value.data.size());
        return ERROR_SUCCESS;
    };
    platform.RegQueryValueExA = [this](HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                                       LPDWORD dataSize) -> LONG {
        if (!handles_.count(key)) return kInvalidHandle;
        // A null name reads the value named "", the key's default value.
        const Value* value = FindValue(handles_[key], valueName ? valueName : "");
        if (!value) return kNotFound;
        // The type is reported even when the data will not fit.
        if (type) *type = value->type;
        const DWORD needed = static_cast<DWORD>(value->data.size());
        // A 12-byte value with *dataSize 8 sets *dataSize to 12 and returns ERROR_MORE_DATA; with
        // data null only the size is reported.
        if (data && needed > *dataSize) {
            *dataSize = needed;
            return ERROR_MORE_DATA;
        }
        if (data && needed > 0) std::memcpy(data, value->data.data(), needed);
        if (dataSize) *dataSize = needed;
        return ERROR_SUCCESS;
    };
    platform.RegSetValueExA = [this](HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data,
                                     DWORD dataSize) -> LONG {
        if (!handles_.count(key)) return kInvalidHandle;
        // Copies exactly dataSize bytes; SetValue replaces a value of the same name in place.
        SetValue(handles_[key], valueName ? valueName : "", type, std::vector<BYTE>(data, data + dataSize));
        return ERROR_SUCCESS;
    };
    platform.RegDeleteKeyA = [this, resolve](HKEY key, LPCSTR subKey) -> LONG {
        bool ok = false;
        const std::string path = resolve(key, subKey, &ok);
        if (!ok) return kInvalidHandle;
        Key* found = Find(path);
        // The root, with path "", cannot be deleted.
        if (!found || path.empty()) return kNotFound;
        // Only a key with no subkeys can go; handles still open on it stay in handles_.
        if (!found->subkeys.empty()) return ERROR_ACCESS_DENIED;
        keys_.erase(Lower(path));
        // The name is removed from its parent's ordered subkey list by its last segment, matched
        // without regard to case.
        const auto slash = path.rfind('\\');
        Key* parent = Find(slash == std::string::npos ? std::string() : path.substr(0, slash));
        auto& siblings = parent->subkeys;
        siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const std::string& name) {
            return SameIgnoringCase(name, slash == std::string::npos ? path : path.substr(slash + 1));
        }));
        return ERROR_SUCCESS;
    };
    platform.RegDeleteValueA = [this](HKEY key, LPCSTR valueName) -> LONG {
        if (!handles_.count(key)) return kInvalidHandle;
        Key* found = Find(handles_[key]);
        auto& values = found->values;
        // Removes the first value whose name matches without regard to case; the rest keep their
        // order.
        auto value = std::find_if(values.begin(), values.end(),
                                  [&](const Value& v) { return SameIgnoringCase(v.name, valueName); });
        if (value == values.end()) return kNotFound;
        values.erase(value);
        return ERROR_SUCCESS;
    };
}

}  // namespace fake
