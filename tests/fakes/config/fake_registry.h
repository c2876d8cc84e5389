// An in-memory HKEY_LOCAL_MACHINE with the registry functions' rules that the tool relies on: key
// paths found without regard to case, subkeys and values enumerated in the order they were made,
// values over the caller's buffer refused with ERROR_MORE_DATA. It counts open handles, so a test
// can see that every key opened was closed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fake_config_platform.h"

namespace fake {

class Registry {
public:
    struct Value {
        std::string name;
        DWORD type;
        std::vector<BYTE> data;
    };

    // Makes the key below HKEY_LOCAL_MACHINE and the keys above it.
    void AddKey(const std::string& path);
    // Stores a value (making its key); SetText stores a REG_SZ with its terminating NUL.
    void SetValue(const std::string& path, const std::string& name, DWORD type, std::vector<BYTE> data);
    void SetText(const std::string& path, const std::string& name, const std::string& text);

    bool HasKey(const std::string& path) const;
    // The value, or nullptr.
    const Value* FindValue(const std::string& path, const std::string& name) const;

    // Sets the registry operations of the seam.
    void Install(ConfigPlatform& platform);

    int openHandles() const { return static_cast<int>(handles_.size()); }
    // Every path asked for by RegOpenKeyExA, in order.
    std::vector<std::string> opened;

private:
    struct Key {
        std::vector<std::string> subkeys;  // names as made, in order
        std::vector<Value> values;
    };
    static std::string Lower(const std::string& text);
    Key* Find(const std::string& path);

    std::map<std::string, Key> keys_{{"", Key{}}};  // by lower-case path; "" is the root
    std::map<HKEY, std::string> handles_;
    std::uintptr_t nextHandle_ = 0x1000;
};

}  // namespace fake
