/*
 * Holds a profile file as ordered sections of ordered key=value entries, parsed from text by the
 * constructor and printed back by Text. Install binds the three private-profile operations to this
 * object and to the expected path. Reads and writes both go through FindSection and
 * case-insensitive key matching, so later reads see every accepted write.
 */
#include "fake_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

namespace fake {

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Copies text into buffer as the platform's reader does: cut to size - 1, NUL-terminated.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    // With no room nothing is written, not even the NUL, and 0 comes back.
    if (size == 0) return 0;
    // One byte is kept for the NUL: "abcdef" into size 4 gives "abc" and returns 3.
    const DWORD count = std::min<DWORD>(static_cast<DWORD>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return count;
}

}  // namespace

Profile::Profile(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (line.front() == '[' && line.back() == ']') {
            // A bracketed line opens a new section even if that name already exists; FindSection
            // then finds only the first.
            sections_.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        const auto equals = line.find('=');
        // Lines before the first section and lines without '=' are dropped. The key is what
        // precedes the first '=', so "a=b=c" stores key "a" with value "b=c".
        if (sections_.empty() || equals == std::string::npos) continue;
        sections_.back().entries.push_back({line.substr(0, equals), line.substr(equals + 1)});
    }
}

Profile::Section* Profile::FindSection(const std::string& name) {
    for (Section& section : sections_) {
        if (SameIgnoringCase(section.name, name)) return &section;
    }
    return nullptr;
}

std::string Profile::Text() const {
    std::string text;
    for (const Section& section : sections_) {
        text += "[" + section.name + "]\n";
        for (const Entry& entry : section.entries) text += entry.key + "=" + entry.value + "\n";
    }
    return text;
}

void Profile::Install(ConfigPlatform& platform, const std::string& path) {
    platform.GetPrivateProfileStringA = [this, path](LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                                                     DWORD size, LPCSTR fileName) -> DWORD {
        EXPECT_EQ(path, fileName);
        // A null default reads as "", and the default is used when either the section or the key
        // is missing.
        std::string value = defaultValue ? defaultValue : "";
        if (Section* found = FindSection(section)) {
            for (const Entry& entry : found->entries) {
                if (SameIgnoringCase(entry.key, key)) {
                    value = entry.value;
                    // The first matching key wins when a section repeats one.
                    break;
                }
            }
        }
        return CopyOut(value, buffer, size);
    };
    platform.WritePrivateProfileStringA = [this, path](LPCSTR section, LPCSTR key, LPCSTR value,
                                                       LPCSTR fileName) -> BOOL {
        EXPECT_EQ(path, fileName);
        // Recorded before the read-only test, so refused writes still appear in writes.
        writes.push_back({section, key, value});
        if (readOnly) return FALSE;
        Section* found = FindSection(section);
        if (!found) {
            // A new section goes at the end of the file and a new key at the end of its section;
            // an existing key keeps its place.
            sections_.push_back({section, {}});
            found = &sections_.back();
        }
        for (Entry& entry : found->entries) {
            if (SameIgnoringCase(entry.key, key)) {
                entry.value = value;
                return TRUE;
            }
        }
        found->entries.push_back({key, value});
        return TRUE;
    };
    platform.GetPrivateProfileSectionNamesA = [this, path](LPSTR buffer, DWORD size, LPCSTR fileName) -> DWORD {
        EXPECT_EQ(path, fileName);
        std::string names;
        for (const Section& section : sections_) names += section.name + '\0';
        // Each name ends in a NUL and one more closes the list; the count excludes that last NUL.
        // Sections "A" and "BC" give "A\0BC\0\0" when size is at least 6, returning 5.
        if (names.size() + 1 <= size) {
            std::memcpy(buffer, names.data(), names.size());
            buffer[names.size()] = '\0';
            return static_cast<DWORD>(names.size());
        }
        // Too long: what fits, the last name cut, closed by two NULs.
        std::memcpy(buffer, names.data(), size - 2);
        // With size 4 the same list yields "A\0\0\0" and returns 2.
        buffer[size - 2] = '\0';
        buffer[size - 1] = '\0';
        return size - 2;
    };
}

}  // namespace fake
