#include "profile_file.h"

#include "platform.h"

namespace config {

namespace {
constexpr DWORD kValueBufferSize = 1000;
}

std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key,
                         const std::string& defaultValue) {
    char buffer[kValueBufferSize] = {};
    DWORD count = platform::GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(),
                                                     buffer, kValueBufferSize, path.c_str());
    // The reader never stores more than the buffer less its NUL; a larger count would read past it.
    if (count > kValueBufferSize - 1) count = kValueBufferSize - 1;
    return std::string(buffer, count);
}

void WriteIniValue(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) {
    // A failed write is not the user's concern here: the save goes on and the window closes.
    platform::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str());
}

}  // namespace config
