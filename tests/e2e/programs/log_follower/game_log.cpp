/*
 * Cuts the growing log into lines, holding an unfinished tail until its newline comes, and records
 * each poll line's number and index as it goes. After and PollLine search those records by halves.
 * Pattern wraps POSIX regcomp and regexec, and one that fails to compile matches nothing.
 */
#include "game_log.h"

#include <algorithm>
#include <cstdlib>

namespace {

// "poll n=N ...": N, else -1.
long PollNumber(const std::string& line) {
    static constexpr std::string_view kPrefix = "poll n=";
    // A line without the prefix, or with no digits after it, gives -1 because strtol then leaves
    // end at digits.
    if (line.compare(0, kPrefix.size(), kPrefix) != 0) return -1;
    const char* digits = line.c_str() + kPrefix.size();
    char* end = nullptr;
    long n = std::strtol(digits, &end, 10);
    return end == digits ? -1 : n;
}

}  // namespace

void GameLog::Append(std::string_view bytes) {
    std::size_t start = 0;
    for (std::size_t at; (at = bytes.find('\n', start)) != std::string_view::npos; start = at + 1) {
        // A line may begin in an earlier Append, e.g. "ke" joined with "ys=- aim1=1,2\r".
        std::string line = partial_ + std::string(bytes.substr(start, at - start));
        partial_.clear();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        long n = PollNumber(line);
        // Recorded before the push, so lines_.size() is this line's index.
        if (n >= 0) polls_.push_back({n, lines_.size()});
        lines_.push_back(std::move(line));
    }
    // Bytes after the last newline are not a line yet and LineCount does not count them.
    partial_.append(bytes.substr(start));
}

std::optional<std::size_t> GameLog::After(long mark) const {
    // Poll numbers only grow, so the first at or past MARK is found by halves.
    auto it = std::lower_bound(polls_.begin(), polls_.end(), mark,
                               [](const Poll& poll, long value) { return poll.number < value; });
    if (it == polls_.end()) return std::nullopt;
    // This may equal LineCount when the poll is the newest line.
    return it->line + 1;
}

std::optional<std::size_t> GameLog::PollLine(long number) const {
    auto it = std::lower_bound(polls_.begin(), polls_.end(), number,
                               [](const Poll& poll, long value) { return poll.number < value; });
    // lower_bound gives the first number at or past N, so a different number means N was never
    // logged.
    if (it == polls_.end() || it->number != number) return std::nullopt;
    return it->line;
}

Pattern::Pattern(const std::string& expression)
    : valid_(regcomp(&regex_, expression.c_str(), REG_EXTENDED | REG_NOSUB) == 0) {}

Pattern::~Pattern() {
    // After a failed compile, regex_ holds nothing to free.
    if (valid_) regfree(&regex_);
}

bool Pattern::Matches(const std::string& line) const {
    return valid_ && regexec(&regex_, line.c_str(), 0, nullptr, 0) == 0;
}
