// The demo game's log as it grows: its lines (CR dropped) and where each poll line is, so that
// the end-to-end tests' questions ("the last poll", "a line like this after poll N") are answered
// without reading the whole file again each time.
#pragma once

#include <cstddef>
#include <optional>
#include <regex.h>
#include <string>
#include <string_view>
#include <vector>

class GameLog {
public:
    // Takes the next bytes of the file; a line counts once its newline has come.
    void Append(std::string_view bytes);

    // The number of the last poll line ("poll n=N ..."), 0 before the first.
    long LastPoll() const { return polls_.empty() ? 0 : polls_.back().number; }
    std::size_t LineCount() const { return lines_.size(); }
    const std::string& Line(std::size_t index) const { return lines_[index]; }

    // Index of the first line after the first poll line numbered MARK or later; none while no
    // such poll has been logged.
    std::optional<std::size_t> After(long mark) const;
    // The line of poll N, if logged.
    std::optional<std::size_t> PollLine(long number) const;

private:
    struct Poll {
        long number;
        std::size_t line;
    };
    std::vector<std::string> lines_;
    std::vector<Poll> polls_;
    std::string partial_;
};

// An extended regular expression, as bash's [[ =~ ]] and grep -E take them.
class Pattern {
public:
    explicit Pattern(const std::string& expression);
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;
    bool Valid() const { return valid_; }
    bool Matches(const std::string& line) const;

private:
    regex_t regex_{};
    bool valid_ = false;
};
