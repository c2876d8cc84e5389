// Reading and writing single values of the profile file "Morvane.ini".
#pragma once

#include <string>

namespace config {

// The value of key in section of the file at path, cut to 999 characters; defaultValue when the key,
// the section or the file is missing. A key present with an empty value yields "".
std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key,
                         const std::string& defaultValue = std::string());

// Writes key = value into section (adding key, section and file as needed). An empty value keeps
// the key with an empty value. A file that cannot be written is left as it was, silently.
void WriteIniValue(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value);

}  // namespace config
