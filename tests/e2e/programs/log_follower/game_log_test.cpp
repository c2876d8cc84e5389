/*
 * Feeds GameLog input split mid-line with CR LF ends, and checks its poll lookups and Pattern
 * against expressions written as the scripts write them.
 */
#include "game_log.h"

#include <gtest/gtest.h>

namespace {

// The game writes CR LF lines, in pieces that need not end at a line's end.
TEST(GameLogTest, LinesCountOnceWholeAndLoseTheirCarriageReturn) {
    GameLog log;
    // The second line is cut mid-word, so only "ready" counts and no poll is seen until the rest
    // of that line arrives.
    log.Append("ready\r\npoll n=1 t=16 ke");
    EXPECT_EQ(log.LineCount(), 1u);
    EXPECT_EQ(log.LastPoll(), 0);
    log.Append("ys=- aim1=1,2\r\npoll n=2 t=33\r\n");
    ASSERT_EQ(log.LineCount(), 3u);
    EXPECT_EQ(log.Line(1), "poll n=1 t=16 keys=- aim1=1,2");
    EXPECT_EQ(log.LastPoll(), 2);
}

TEST(GameLogTest, AfterStartsPastTheFirstPollAtOrBeyondTheMark) {
    GameLog log;
    // Lines are 0 ready, 1 poll n=3, 2 keydown, 3 poll n=5, 4 fire: marks 0 to 3 reach poll 3 and
    // start at 2, marks 4 and 5 reach poll 5 and start at 4, and mark 6 reaches none.
    log.Append("ready\npoll n=3\nkeydown code=0x2c poll=3\npoll n=5\nfire p=1\n");
    struct Case {
        long mark;
        std::optional<std::size_t> first;
    } cases[] = {{0, 2}, {3, 2}, {4, 4}, {5, 4}, {6, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(log.After(c.mark), c.first) << "mark " << c.mark;
    EXPECT_EQ(log.PollLine(5), 3u);
    // Poll 4 falls between logged polls 3 and 5, so it has no line.
    EXPECT_EQ(log.PollLine(4), std::nullopt);
}

// As bash's [[ =~ ]] and grep -E read them: the scripts' expressions mean the same here.
TEST(PatternTest, ExtendedExpressionsAsTheScriptsWriteThem) {
    struct Case {
        const char* expression;
        const char* line;
        bool matches;
    } cases[] = {
        {"^keydown code=0x2c ", "keydown code=0x2c poll=3", true},
        {"^keydown code=0x2c ", "keydown code=0x2cc poll=3", false},
        {"^(fire|dry) p=2 .* aim=1,2( |$)", "dry p=2 n=1 aim=1,2", true},
        {"^poll n=.* aim1=106,120 ", "poll n=9 t=1 aim1=106,120 aim2=0,0", true},
        {"are cleared; the profile", "Morvane: calibrations are cleared; the profile's", true},
    };
    // The second case fails because a space must follow 0x2c exactly.
    for (const Case& c : cases) EXPECT_EQ(Pattern(c.expression).Matches(c.line), c.matches) << c.expression;
    // An unclosed group fails regcomp, and Valid reports that.
    EXPECT_FALSE(Pattern("(unclosed").Valid());
}

}  // namespace
