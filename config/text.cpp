/*
 * Small text helpers that trim spaces, split at a separator, search without regard to case and
 * read a tick as a nonzero number. Each works on std::string byte by byte, shares no state and may
 * be called in any order.
 */
#include "text.h"

#include <cctype>

namespace config {

std::string TrimSpaces(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    // A non-space was found above, so last is never before first.
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::vector<std::string> SplitText(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        // The rest after the last separator is the final part, even when empty: "a#" gives "a" and
        // "".
        if (end == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool ContainsIgnoringCase(const std::string& text, const std::string& part) {
    if (part.size() > text.size()) return false;
    // An empty part matches at position 0, so it is found in any text.
    for (std::string::size_type at = 0; at + part.size() <= text.size(); ++at) {
        std::string::size_type i = 0;
        while (i < part.size() &&
               std::tolower(static_cast<unsigned char>(text[at + i])) ==
                   std::tolower(static_cast<unsigned char>(part[i]))) {
            ++i;
        }
        if (i == part.size()) return true;
    }
    return false;
}

bool IsNonZeroNumber(const std::string& text) {
    std::string::size_type i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // A sign with no digit after it ("-") reads as 0 and gives false.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Only whether a digit other than 0 comes before the first non-digit matters, so no overflow.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (text[i] != '0') return true;
    }
    return false;
}

}  // namespace config
