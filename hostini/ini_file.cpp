#include "ini_file.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace hostini {

namespace {

struct Key {
    std::string name;
    bool hasValue = false;  // a line without "=" is a key without a value
    std::string value;
};

struct Section {
    std::string name;  // empty for the lines before the first section header
    std::vector<Key> keys;
};

// How the file is written, by its byte order mark; the platform reads and writes each the same
// way. Text is held as UTF-8 (8-bit text without a mark as it stands).
enum class Encoding { kPlain, kUtf8Mark, kUtf16Le, kUtf16Be };

struct Profile {
    Encoding encoding = Encoding::kPlain;
    std::vector<Section> sections;  // sections[0] is always the nameless head
};

const char kUtf8Mark[] = "\xEF\xBB\xBF";

void AppendUtf8(unsigned code, std::string* text) {
    if (code < 0x80) {
        *text += static_cast<char>(code);
    } else if (code < 0x800) {
        *text += static_cast<char>(0xC0 | (code >> 6));
        *text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *text += static_cast<char>(0xE0 | (code >> 12));
        *text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *text += static_cast<char>(0xF0 | (code >> 18));
        *text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16 text after its mark, as UTF-8. A lone surrogate becomes U+FFFD; an odd last byte is
// dropped.
std::string FromUtf16(const std::string& bytes, bool littleEndian) {
    std::string text;
    auto unit = [&](size_t at) {
        const unsigned first = static_cast<unsigned char>(bytes[at]);
        const unsigned second = static_cast<unsigned char>(bytes[at + 1]);
        return littleEndian ? first | (second << 8) : (first << 8) | second;
    };
    for (size_t at = 2; at + 1 < bytes.size(); at += 2) {
        unsigned code = unit(at);
        if (code >= 0xD800 && code < 0xDC00 && at + 3 < bytes.size()) {
            const unsigned low = unit(at + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                at += 2;
            }
        }
        if (code >= 0xD800 && code < 0xE000) code = 0xFFFD;
        AppendUtf8(code, &text);
    }
    return text;
}

// UTF-8 text as UTF-16 with its mark. A byte that starts no valid sequence is taken as Latin-1.
std::string ToUtf16(const std::string& text, bool littleEndian) {
    std::string bytes;
    auto put = [&](unsigned unit) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    };
    put(0xFEFF);
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        const size_t length = lead < 0x80   ? 1
                              : lead >= 0xF0 ? 4
                              : lead >= 0xE0 ? 3
                              : lead >= 0xC0 ? 2
                                             : 0;
        unsigned code = lead;
        bool valid = length > 0 && at + length <= text.size();
        if (valid && length > 1) {
            code = lead & (0xFF >> (length + 1));
            for (size_t i = 1; i < length && valid; ++i) {
                const unsigned char next = static_cast<unsigned char>(text[at + i]);
                valid = (next & 0xC0) == 0x80;
                code = (code << 6) | (next & 0x3F);
            }
        }
        if (!valid) {
            put(lead);
            ++at;
            continue;
        }
        at += length;
        if (code >= 0x10000) {
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            put(code);
        }
    }
    return bytes;
}

// Blanks as the platform sees them in a profile; ^Z (an old end-of-file mark) counts too.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1a;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

std::string TrimLeading(const char* text) {
    while (*text && IsBlank(*text)) ++text;
    return text;
}

bool ReadFile(const char* path, std::string* bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->append(chunk, got);
    std::fclose(file);
    return true;
}

// A missing or unreadable file is an empty profile.
Profile Load(const char* path) {
    Profile profile;
    profile.sections.push_back(Section{});
    std::string bytes;
    if (!path || !ReadFile(path, &bytes)) return profile;
    size_t pos = 0;
    if (bytes.compare(0, 3, kUtf8Mark) == 0) {
        profile.encoding = Encoding::kUtf8Mark;
        pos = 3;
    } else if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) {
        const bool littleEndian = bytes[0] == '\xFF';
        profile.encoding = littleEndian ? Encoding::kUtf16Le : Encoding::kUtf16Be;
        bytes = FromUtf16(bytes, littleEndian);
    }
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = bytes.size();
        std::string line = Trim(bytes.substr(pos, end - pos));
        pos = bytes.find_first_not_of("\r\n", end);
        if (pos == std::string::npos) pos = bytes.size();
        if (line.empty()) continue;

        if (line[0] == '[') {
            size_t close = line.rfind(']');
            if (close != std::string::npos && close > 0) {
                profile.sections.push_back(Section{Trim(line.substr(1, close - 1)), {}});
                continue;
            }
            // No closing bracket: an ordinary line.
        }
        Key key;
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            key.name = line;
        } else {
            key.name = Trim(line.substr(0, equals));
            key.hasValue = true;
            key.value = Trim(line.substr(equals + 1));
        }
        profile.sections.back().keys.push_back(key);
    }
    return profile;
}

bool Save(const char* path, const Profile& profile) {
    std::string bytes;
    if (profile.encoding == Encoding::kUtf8Mark) bytes = kUtf8Mark;
    for (const Section& section : profile.sections) {
        if (!section.name.empty()) bytes += "[" + section.name + "]\r\n";
        for (const Key& key : section.keys) {
            bytes += key.name;
            if (key.hasValue) bytes += "=" + key.value;
            bytes += "\r\n";
        }
    }
    if (profile.encoding == Encoding::kUtf16Le || profile.encoding == Encoding::kUtf16Be) {
        bytes = ToUtf16(bytes, profile.encoding == Encoding::kUtf16Le);
    }
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// A looked-up name: blanks around it do not count.
Key* Find(Profile& profile, const char* sectionName, const char* keyName) {
    std::string section = Trim(sectionName);
    std::string key = Trim(keyName);
    for (Section& candidate : profile.sections) {
        if (!EqualNoCase(candidate.name, section)) continue;
        // Only the first section of that name is searched.
        for (Key& entry : candidate.keys) {
            if (EqualNoCase(entry.name, key)) return &entry;
        }
        return nullptr;
    }
    return nullptr;
}

// Copies at most size - 1 characters and a terminator.
void CopyCut(char* buffer, const char* text, size_t size) {
    if (size == 0) return;
    size_t length = std::strlen(text);
    if (length > size - 1) length = size - 1;
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

// A value (or default) in matching quotes loses them. Like the platform, the closing quote is
// removed after cutting, so a quoted value that only just fits loses its last character.
void CopyEntry(char* buffer, const char* value, size_t size) {
    char quote = '\0';
    if ((value[0] == '\'' || value[0] == '"') && value[1] &&
        value[std::strlen(value) - 1] == value[0]) {
        quote = *value++;
    }
    CopyCut(buffer, value, size);
    size_t copied = std::strlen(buffer);
    if (quote && size >= std::strlen(value) && copied > 0) buffer[copied - 1] = '\0';
}

// The section names, each with its terminator, then one more zero. When they do not fit, the last
// name is cut, the list still ends in two zeros, and the count is size - 2.
DWORD SectionNames(char* buffer, DWORD size, const Profile& profile) {
    if (!buffer || size == 0) return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    DWORD room = size - 1;
    char* out = buffer;
    for (const Section& section : profile.sections) {
        if (section.name.empty()) continue;
        DWORD needed = static_cast<DWORD>(section.name.size()) + 1;
        if (needed >= room) {
            std::memcpy(out, section.name.data(), room - 1);
            out += room - 1;
            *out++ = '\0';
            *out = '\0';
            return size - 2;
        }
        std::memcpy(out, section.name.c_str(), needed);
        out += needed;
        room -= needed;
    }
    *out = '\0';
    return static_cast<DWORD>(out - buffer);
}

// The key names of the first section called sectionName (exact length, any case). Comments and
// lines without "=" are left out. Returns the count as the platform does.
DWORD KeyNames(char* buffer, DWORD size, const Profile& profile, const char* sectionName) {
    for (const Section& section : profile.sections) {
        if (!EqualNoCase(section.name, sectionName)) continue;
        DWORD left = size;
        char* out = buffer;
        for (const Key& key : section.keys) {
            if (left <= 2) break;
            if (!key.hasValue || key.name[0] == ';') continue;
            CopyCut(out, key.name.c_str(), left - 1);
            size_t copied = std::strlen(out);
            left -= static_cast<DWORD>(copied + 1);
            out += copied + 1;
            if (left < 2) break;
        }
        *out = '\0';
        if (left <= 1) {
            if (out > buffer) out[-1] = '\0';
            return size - 2;  // never read for a one-character buffer: nothing fits, the default follows
        }
        return size - left;
    }
    buffer[0] = '\0';
    if (size > 1) buffer[1] = '\0';
    return 0;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName) {
    if (!buffer || size == 0) return 0;

    // Trailing spaces of the default do not count, down to its first character.
    std::string fallback;
    if (defaultValue && defaultValue[0]) {
        fallback = defaultValue;
        while (fallback.size() > 1 && fallback.back() == ' ') fallback.pop_back();
    }

    // Built in a scratch copy of the caller's size, then handed over up to the count and a zero.
    std::vector<char> scratch(size + 1, '\0');
    char* work = scratch.data();
    Profile profile = Load(fileName);
    DWORD count;
    if (!section) {
        count = SectionNames(work, size, profile);
    } else if (key) {
        const Key* found = Find(profile, section, key);
        CopyEntry(work, found && found->hasValue ? found->value.c_str() : fallback.c_str(), size);
        count = static_cast<DWORD>(std::strlen(work));
    } else {
        count = KeyNames(work, size, profile, section);
        if (!work[0]) {
            CopyEntry(work, fallback.c_str(), size);
            count = static_cast<DWORD>(std::strlen(work));
        }
    }
    if (count > size - 1) count = size - 1;
    std::memcpy(buffer, work, count);
    buffer[count] = '\0';
    return count;
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName) {
    if (!buffer || size == 0) return 0;
    std::vector<char> scratch(size + 1, '\0');
    DWORD count = SectionNames(scratch.data(), size, Load(fileName));
    if (count == 0) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, scratch.data(), count + 1);
    return count;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!section || !fileName) return FALSE;
    Profile profile = Load(fileName);
    bool changed = false;
    std::vector<Section>& sections = profile.sections;

    if (!key) {
        // The first named section of that name goes, with its keys.
        for (size_t i = 0; i < sections.size(); ++i) {
            if (!sections[i].name.empty() && EqualNoCase(sections[i].name, section)) {
                sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                break;
            }
        }
    } else if (!value) {
        // The first key of that name in a named section of that name goes.
        for (Section& candidate : sections) {
            if (changed) break;
            if (candidate.name.empty() || !EqualNoCase(candidate.name, section)) continue;
            for (size_t i = 0; i < candidate.keys.size(); ++i) {
                if (EqualNoCase(candidate.keys[i].name, key)) {
                    candidate.keys.erase(candidate.keys.begin() + static_cast<std::ptrdiff_t>(i));
                    changed = true;
                    break;
                }
            }
        }
    } else {
        std::string newValue = TrimLeading(value);
        Key* found = Find(profile, section, key);
        if (!found) {
            // A new key goes to the end of the first section of that name, or with a new section
            // to the end of the file. New names lose their leading blanks only.
            Key added{TrimLeading(key), true, newValue};
            std::string wanted = Trim(section);
            Section* target = nullptr;
            for (Section& candidate : sections) {
                if (EqualNoCase(candidate.name, wanted)) {
                    target = &candidate;
                    break;
                }
            }
            if (!target) {
                sections.push_back(Section{TrimLeading(section), {}});
                target = &sections.back();
            }
            target->keys.push_back(added);
            changed = true;
        } else if (!found->hasValue || found->value != newValue) {
            found->hasValue = true;
            found->value = newValue;
            changed = true;
        }
    }
    // Nothing changed, nothing written: the file keeps its own form.
    if (!changed) return TRUE;
    return Save(fileName, profile) ? TRUE : FALSE;
}

}  // namespace hostini
