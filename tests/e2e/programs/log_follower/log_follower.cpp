// Follows the demo game's log for an end-to-end script and answers its questions about it, so
// that the script starts no program and reads no line itself while it waits for the game: under
// emulation each program started costs a seventh of a second, and a shell that read the game's 60
// lines a second took the processor that the game needed.
//
//     log_follower LOG [PID]
//
// One request a line on standard input, one answer line on standard output:
//     last                         N, the last poll's number (0 before the first)
//     polls K SECONDS              "ok N" once a poll numbered LAST + K or more is logged (LAST: the
//                                  last poll when asked)
//     await MARK WANT SECONDS RE   "ok LINE" once WANT lines matching RE (an extended regular
//                                  expression) are logged after the first poll numbered MARK or
//                                  later: the last of them
//     find SECONDS RE              "ok LINE", the first line matching RE from the log's start
//     since MARK FILE              the lines after the first poll numbered MARK or later, into
//                                  FILE: "ok COUNT"
//     line N                       "ok LINE", poll N's line, or "none"
// A wait that runs out answers "late N" (N, the last poll), one that outlives PID (the game)
// "gone N", once what the game wrote before it ended is read. The log may not exist yet. Ends at
// the end of its input.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "game_log.h"

namespace {

using Clock = std::chrono::steady_clock;

class Follower {
public:
    Follower(std::string path, long pid) : path_(std::move(path)), pid_(pid) {}
    ~Follower() {
        if (fd_ >= 0) close(fd_);
    }

    void ReadNew() {
        if (fd_ < 0) fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return;
        char buffer[65536];
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                return;
            }
            log_.Append(std::string_view(buffer, static_cast<std::size_t>(n)));
        }
    }

    // Reads on until DONE says so ("ok"), SECONDS pass ("late") or the game has ended ("gone").
    std::string Wait(double seconds, const std::function<bool()>& done) {
        const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
        auto nextLook = Clock::now();
        std::optional<Clock::time_point> goneAt;
        for (;;) {
            ReadNew();
            if (done()) return "ok";
            const auto now = Clock::now();
            if (now >= deadline) return "late";
            // What a game wrote just before it ended may reach the file a moment later.
            if (goneAt && now - *goneAt >= std::chrono::seconds(2)) return "gone";
            if (!goneAt && pid_ > 0 && now >= nextLook) {
                if (!Running()) goneAt = now;
                nextLook = now + std::chrono::milliseconds(500);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    const GameLog& Log() const { return log_; }

private:
    // A zombie has ended too: the script that started it reaps it only later.
    bool Running() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string text;
        if (!std::getline(stat, text)) return false;
        auto paren = text.rfind(')');
        return paren == std::string::npos || paren + 2 >= text.size() || text[paren + 2] != 'Z';
    }

    std::string path_;
    long pid_;
    int fd_ = -1;
    GameLog log_;
};

// The rest of the request after its first COUNT words.
std::string Rest(const std::string& request, int count) {
    std::size_t at = 0;
    for (int i = 0; i < count && at != std::string::npos; ++i) {
        at = request.find(' ', at);
        if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? std::string() : request.substr(at);
}

std::string Answer(Follower& follower, const std::string& request) {
    std::istringstream words(request);
    std::string verb;
    words >> verb;
    const GameLog& log = follower.Log();
    follower.ReadNew();
    if (verb == "last") return std::to_string(log.LastPoll());
    if (verb == "polls") {
        long count = 0;
        double seconds = 0;
        if (!(words >> count >> seconds)) return "error polls K SECONDS";
        const long want = log.LastPoll() + count;
        std::string result = follower.Wait(seconds, [&] { return log.LastPoll() >= want; });
        return result + " " + std::to_string(log.LastPoll());
    }
    if (verb == "await" || verb == "find") {
        long mark = 0, want = 1;
        double seconds = 0;
        bool fromStart = verb == "find";
        if (fromStart ? !(words >> seconds) : !(words >> mark >> want >> seconds)) {
            return "error await MARK WANT SECONDS RE / find SECONDS RE";
        }
        Pattern pattern(Rest(request, fromStart ? 2 : 4));
        if (!pattern.Valid()) return "error the expression does not compile";
        std::optional<std::size_t> next;
        std::size_t matched = 0;
        std::string line;
        std::string result = follower.Wait(seconds, [&] {
            if (!next) next = fromStart ? std::optional<std::size_t>(0) : log.After(mark);
            for (; next && *next < log.LineCount(); ++*next) {
                if (pattern.Matches(log.Line(*next)) && ++matched >= static_cast<std::size_t>(want)) {
                    line = log.Line(*next);
                    return true;
                }
            }
            return false;
        });
        return result == "ok" ? "ok " + line : result + " " + std::to_string(log.LastPoll());
    }
    if (verb == "since") {
        long mark = 0;
        if (!(words >> mark)) return "error since MARK FILE";
        std::ofstream out(Rest(request, 2), std::ios::trunc);
        std::size_t count = 0;
        if (auto from = log.After(mark)) {
            for (std::size_t i = *from; i < log.LineCount(); ++i, ++count) out << log.Line(i) << '\n';
        }
        return out ? "ok " + std::to_string(count) : "error cannot write " + Rest(request, 2);
    }
    if (verb == "line") {
        long number = 0;
        if (!(words >> number)) return "error line N";
        auto at = log.PollLine(number);
        return at ? "ok " + log.Line(*at) : "none";
    }
    return "error unknown request: " + verb;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: log_follower LOG [PID]\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    Follower follower(argv[1], argc == 3 ? std::atol(argv[2]) : 0);
    for (std::string request; std::getline(std::cin, request);) {
        std::string answer = Answer(follower, request);
        std::fputs((answer + "\n").c_str(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
