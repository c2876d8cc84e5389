// An in-memory profile file with the private-profile rules that the tool relies on: sections and
// keys found without regard to case, a missing key yields the reader's default, values cut to the
// buffer less one, writes replace or append and keep every other line, section names listed in
// file order (cut, with two NULs, when the buffer is too small).
#pragma once

#include <string>
#include <vector>

#include "fake_config_platform.h"

namespace fake {

class Profile {
public:
    struct Write {
        std::string section, key, value;
        bool operator==(const Write&) const = default;
    };

    // text: lines "[Section]" and "key=value"; "" is a missing file.
    explicit Profile(const std::string& text = std::string());

    // Sets the three profile operations; every call must name path.
    void Install(ConfigPlatform& platform, const std::string& path);

    // The file as lines "[Section]" / "key=value".
    std::string Text() const;

    // Every write asked for, in order, whether or not it changed the file.
    std::vector<Write> writes;
    // A read-only file: writes fail and change nothing.
    bool readOnly = false;

private:
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    Section* FindSection(const std::string& name);
    std::vector<Section> sections_;
};

}  // namespace fake
