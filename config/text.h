// Small text helpers shared by the tool's logic.
#pragma once

#include <string>
#include <vector>

namespace config {

// text without leading and trailing spaces (only the space character; tabs and line breaks stay).
std::string TrimSpaces(const std::string& text);

// text cut at every separator; "" gives one empty part, "a##b" gives "a", "", "b".
std::vector<std::string> SplitText(const std::string& text, char separator);

// True when text contains part, letters compared without regard to case (ASCII).
bool ContainsIgnoringCase(const std::string& text, const std::string& part);

// A stored tick read as a whole number: leading blanks, an optional sign, then decimal digits up to
// the first other character; no digit reads as 0. True when that number is not 0 ("1", "-1", "2",
// " 7x"); false for "0", "", "yes", "0x1".
bool IsNonZeroNumber(const std::string& text);

}  // namespace config
