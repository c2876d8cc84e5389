// Decoding reads of a Linux input device, byte by byte, in both record layouts: which layout a
// read is in, the frames that its events make, and what becomes of reads that cannot be decoded.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "input_event_decoder.h"

bool operator==(const GunFrame& a, const GunFrame& b) {
    return a.absolute == b.absolute && a.x == b.x && a.y == b.y && a.pressed == b.pressed &&
           a.released == b.released;
}
std::ostream& operator<<(std::ostream& out, const GunFrame& f) {
    return out << "{" << (f.absolute ? "absolute axes " + std::to_string(f.absolute) + " " : "relative ")
               << f.x << ", " << f.y
               << ", pressed " << f.pressed << ", released " << f.released << "}";
}

namespace {

using namespace linux_input;
using Layout = EventRecordLayout;
using Bytes = std::vector<uint8_t>;

struct Event {
    uint16_t type, code;
    int32_t value;
};

constexpr Event Syn() { return {kEvSyn, kSynReport, 0}; }
constexpr Event Dropped() { return {kEvSyn, kSynDropped, 0}; }
constexpr Event AbsX(int32_t v) { return {kEvAbs, kAbsX, v}; }
constexpr Event AbsY(int32_t v) { return {kEvAbs, kAbsY, v}; }
constexpr Event RelX(int32_t v) { return {kEvRel, kRelX, v}; }
constexpr Event RelY(int32_t v) { return {kEvRel, kRelY, v}; }
constexpr Event Key(uint16_t code, int32_t v) { return {kEvKey, code, v}; }
constexpr Event Scan(int32_t v) { return {0x04, 0x04, v}; }  // EV_MSC MSC_SCAN, sent with keys

void PutLittle(Bytes& out, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The records that a read returns, with the kernel's kind of time stamps (seconds since 1970,
// microseconds below a million, varying from record to record).
Bytes Records(Layout layout, const std::vector<Event>& events) {
    static uint32_t tick = 0;
    Bytes out;
    const int timeSize = layout == Layout::kTime32 ? 4 : 8;
    for (const Event& e : events) {
        ++tick;
        PutLittle(out, 1718000000u + tick / 50, timeSize);
        PutLittle(out, (tick * 48271u) % 1000000u, timeSize);
        PutLittle(out, e.type, 2);
        PutLittle(out, e.code, 2);
        PutLittle(out, static_cast<uint32_t>(e.value), 4);
    }
    return out;
}

// Records stamped by a clock that starts at boot (a reader may ask evdev for the monotonic clock),
// a few microseconds apart: their seconds are small.
Bytes RecordsSinceBoot(uint32_t seconds, const std::vector<Event>& events) {
    Bytes out;
    uint32_t microseconds = 0;
    for (const Event& e : events) {
        microseconds += 5;
        PutLittle(out, seconds, 4);
        PutLittle(out, microseconds, 4);
        PutLittle(out, e.type, 2);
        PutLittle(out, e.code, 2);
        PutLittle(out, static_cast<uint32_t>(e.value), 4);
    }
    return out;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<GunFrame> Decode(InputEventDecoder& decoder, const Bytes& read) {
    std::vector<GunFrame> frames;
    DecodeEventRead(decoder, read.data(), read.size(),
                    [&](const GunFrame& frame) { frames.push_back(frame); });
    return frames;
}

// --- Telling the layouts apart ------------------------------------------------------------------

struct LayoutRow {
    const char* name;
    Bytes read;
    Layout expected;
};

TEST(InputEventDecoderTest, TellsTheRecordLayoutFromTheBytesOfARead) {
    const LayoutRow rows[] = {
        {"one frame, 32-bit time", Records(Layout::kTime32, {AbsX(16384), AbsY(8192), Syn()}),
         Layout::kTime32},
        {"one frame, 64-bit time", Records(Layout::kTime64, {AbsX(16384), AbsY(8192), Syn()}),
         Layout::kTime64},
        // 48 bytes are three short records or two long ones.
        {"48 bytes of short records", Records(Layout::kTime32, {Scan(0x90001), Key(kBtnLeft, 1), Syn()}),
         Layout::kTime32},
        {"48 bytes of long records", Records(Layout::kTime64, {Key(kBtnLeft, 1), Syn()}),
         Layout::kTime64},
        // Read as two long records, their type, code and small seconds would pass for time and
        // event fields; the long records' upper time halves would be an event's value.
        {"48 bytes of short records, seconds since boot",
         RecordsSinceBoot(12, {AbsX(100), AbsY(200), Syn()}), Layout::kTime32},
        {"a lone report, 32-bit time", Records(Layout::kTime32, {Syn()}), Layout::kTime32},
        {"a lone report, 64-bit time", Records(Layout::kTime64, {Syn()}), Layout::kTime64},
        {"many frames, 64-bit time",
         Records(Layout::kTime64, {RelX(3), RelY(-2), Syn(), RelX(1), Syn(), Key(kBtnRight, 1),
                                   Syn(), Key(kBtnRight, 0), Syn()}),
         Layout::kTime64},
        // Records whose every field is 0 read alike in both: nothing to go by.
        {"zero records", Bytes(48, 0), Layout::kUnknown},
        {"nothing", Bytes(), Layout::kUnknown},
        {"shorter than a record", Bytes(8, 0), Layout::kUnknown},
        {"a torn record", Concat(Records(Layout::kTime64, {Syn()}), Bytes(16, 0)),
         Layout::kUnknown},
        // The mouse-protocol node's three-byte packets (a wrongly chosen /dev/input/mouseN).
        {"mouse packets", Bytes{0x08, 0x05, 0xFE, 0x09, 0x00, 0x00, 0x08, 0x01, 0x01, 0x08, 0x02,
                                0x00, 0x08, 0x00, 0x03, 0x08},
         Layout::kUnknown},
    };
    for (const LayoutRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DetectEventRecordLayout(row.read.data(), row.read.size()), row.expected);
    }
}

// --- Frames -------------------------------------------------------------------------------------

using Read = std::vector<Event>;

struct FrameRow {
    const char* name;
    std::vector<Read> reads;  // one read each, in the layout under test
    std::vector<GunFrame> frames;
};

constexpr uint32_t kTrigger = kGunTriggerBit;
constexpr uint32_t kReload = kGunReloadBit;
constexpr GunFrame Absolute(int32_t x, int32_t y, uint32_t pressed = 0, uint32_t released = 0) {
    return {kGunBothAxes, x, y, pressed, released};
}
// Only x known so far: y is left out (0).
constexpr GunFrame AbsoluteX(int32_t x, uint32_t pressed = 0, uint32_t released = 0) {
    return {kGunAxisX, x, 0, pressed, released};
}
constexpr GunFrame AbsoluteY(int32_t y, uint32_t pressed = 0, uint32_t released = 0) {
    return {kGunAxisY, 0, y, pressed, released};
}
constexpr GunFrame Relative(int32_t x, int32_t y, uint32_t pressed = 0, uint32_t released = 0) {
    return {0, x, y, pressed, released};
}

const FrameRow kFrameRows[] = {
    {"an absolute position", {{AbsX(16384), AbsY(8192), Syn()}}, {Absolute(16384, 8192)}},
    // As measured under Wine with a virtual pointer: the aim, a pull and its release.
    {"a trigger pull",
     {{AbsX(16384), AbsY(8192), Syn(), Key(kBtnLeft, 1), Syn(), Key(kBtnLeft, 0), Syn()}},
     {Absolute(16384, 8192), Absolute(16384, 8192, kTrigger), Absolute(16384, 8192, 0, kTrigger)}},
    {"a pull with the aim in the same frame",
     {{Scan(0x90001), Key(kBtnLeft, 1), AbsX(100), AbsY(200), Syn()}},
     {Absolute(100, 200, kTrigger)}},
    {"an unchanged axis keeps its value",
     {{AbsX(100), AbsY(200), Syn(), AbsX(150), Syn(), AbsY(250), Syn()}},
     {Absolute(100, 200), Absolute(150, 200), Absolute(150, 250)}},
    {"the last value of an axis in a frame counts",
     {{AbsX(100), AbsX(110), AbsY(200), AbsY(190), Syn()}}, {Absolute(110, 190)}},
    // The kernel sends only the axes that changed: each axis counts from its first report, the
    // other is left out until it comes, and a button before either moves nothing.
    {"a button before the position",
     {{Key(kBtnLeft, 1), Syn(), AbsX(5), Syn(), Key(kBtnLeft, 0), Syn(), AbsY(6), Syn()}},
     {Relative(0, 0, kTrigger), AbsoluteX(5), AbsoluteX(5, 0, kTrigger), Absolute(5, 6)}},
    {"the y axis first",
     {{AbsY(7), Syn(), Key(kBtnRight, 1), Syn(), AbsX(8), Syn()}},
     {AbsoluteY(7), AbsoluteY(7, kReload), Absolute(8, 7)}},
    {"relative moves add up within a frame",
     {{RelX(3), RelY(-2), RelX(4), Syn(), RelY(7), Syn()}},
     {Relative(7, -2), Relative(0, 7)}},
    {"relative moves with a reload press",
     {{RelX(-1), Key(kBtnRight, 1), Syn(), Key(kBtnRight, 0), Syn()}},
     {Relative(-1, 0, kReload), Relative(0, 0, 0, kReload)}},
    {"trigger and reload in one frame",
     {{Key(kBtnRight, 1), Key(kBtnLeft, 1), Syn(), Key(kBtnLeft, 0), Key(kBtnRight, 0), Syn()}},
     {Relative(0, 0, kTrigger | kReload), Relative(0, 0, 0, kTrigger | kReload)}},
    {"a press and release inside one frame is a click",
     {{AbsX(1), AbsY(2), Key(kBtnLeft, 1), Key(kBtnLeft, 0), Syn()}},
     {Absolute(1, 2, kTrigger, kTrigger)}},
    {"a held button released and pressed inside one frame stays held",
     {{Key(kBtnLeft, 1), Syn(), Key(kBtnLeft, 0), Key(kBtnLeft, 1), Syn(), Key(kBtnLeft, 0), Syn()}},
     {Relative(0, 0, kTrigger), Relative(0, 0, 0, kTrigger)}},
    {"auto-repeat and repeated values are no presses",
     {{Key(kBtnLeft, 1), Syn(), Key(kBtnLeft, 2), Syn(), Key(kBtnLeft, 1), Syn(), Key(kBtnLeft, 0),
       Syn(), Key(kBtnLeft, 0), Syn()}},
     {Relative(0, 0, kTrigger), Relative(0, 0, 0, kTrigger)}},
    // A gun's other buttons, other axes and other kinds of events are not read.
    {"other buttons, axes and events",
     {{Key(kBtnMiddle, 1), Key(0x113, 1), Key(0x114, 1), Key(0x1E, 1), {kEvAbs, 0x02, 9},
       {kEvRel, 0x08, 1}, Scan(0x90003), {0x11, 0x00, 1}, {0x1F, 0x2FF, -1}, {kEvSyn, 0x02, 0},
       Syn()}},
     {}},
    {"a frame with nothing", {{Syn(), Syn()}}, {}},
    {"an absolute position wins over a relative move in one frame",
     {{AbsX(10), AbsY(20), RelX(5), Syn()}}, {Absolute(10, 20)}},
    // A frame ends at its report, whichever read that comes in.
    {"a frame across reads",
     {{AbsX(300)}, {AbsY(400), Key(kBtnLeft, 1)}, {Syn(), AbsX(301), Syn()}},
     {Absolute(300, 400, kTrigger), Absolute(301, 400)}},
    // SYN_DROPPED: the frame in progress and everything up to the next report is lost, and a
    // button held across it counts as released there.
    {"a dropped stretch",
     {{AbsX(10), AbsY(20), Syn(), Key(kBtnLeft, 1), Syn(), AbsX(99), Dropped(), Key(kBtnRight, 1),
       AbsY(77), Syn(), AbsX(11), Syn()}},
     {Absolute(10, 20), Absolute(10, 20, kTrigger), Absolute(10, 20, 0, kTrigger),
      Absolute(11, 20)}},
    {"a dropped stretch across reads with nothing held",
     {{RelX(5), Syn(), RelX(1), Dropped()}, {RelX(2), Key(kBtnLeft, 1)}, {Syn(), RelX(3), Syn()}},
     {Relative(5, 0), Relative(3, 0)}},
    {"after a drop a held button's release is no edge, its next press is",
     {{Key(kBtnLeft, 1), Syn(), Dropped(), Syn(), Key(kBtnLeft, 0), Syn(), Key(kBtnLeft, 1), Syn()}},
     {Relative(0, 0, kTrigger), Relative(0, 0, 0, kTrigger), Relative(0, 0, kTrigger)}},
    {"values at the ends of the 32-bit range",
     {{AbsX(INT32_MIN), AbsY(INT32_MAX), Syn(), RelX(INT32_MAX), RelX(INT32_MAX), RelY(INT32_MIN),
       RelY(INT32_MIN), Syn()}},
     {Absolute(INT32_MIN, INT32_MAX), Absolute(INT32_MIN, INT32_MAX)}},
    {"relative sums beyond 32 bits are held at its ends",
     {{RelX(INT32_MAX), RelX(INT32_MAX), RelY(INT32_MIN), RelY(INT32_MIN), Syn()}},
     {Relative(INT32_MAX, INT32_MIN)}},
};

class InputEventDecoderFrames : public ::testing::TestWithParam<Layout> {};

TEST_P(InputEventDecoderFrames, AppliesEachFrameAtItsReport) {
    for (const FrameRow& row : kFrameRows) {
        SCOPED_TRACE(row.name);
        InputEventDecoder decoder;
        std::vector<GunFrame> frames;
        for (const Read& read : row.reads) {
            for (const GunFrame& frame : Decode(decoder, Records(GetParam(), read))) {
                frames.push_back(frame);
            }
        }
        EXPECT_EQ(frames, row.frames);
        EXPECT_EQ(decoder.discardedReads, 0u);
    }
}

// --- Reads that cannot be decoded ----------------------------------------------------------------

TEST_P(InputEventDecoderFrames, ATornReadLosesItsFrameAndTheLayoutIsFoundAgain) {
    const Layout layout = GetParam();
    InputEventDecoder decoder;
    Decode(decoder, Records(layout, {AbsX(10), AbsY(20), Syn(), Key(kBtnLeft, 1), Syn()}));
    ASSERT_EQ(decoder.layout, layout);

    // Half a record more than whole ones, then a read shorter than a record.
    const Bytes whole = Records(layout, {AbsX(500), AbsY(600), Syn()});
    const Bytes torn(whole.begin(), whole.end() - 8);
    EXPECT_EQ(Decode(decoder, torn), std::vector<GunFrame>{});
    const Bytes shortRead(5, 0x11);
    EXPECT_EQ(Decode(decoder, shortRead), std::vector<GunFrame>{});
    EXPECT_EQ(decoder.discardedReads, 2u);

    // The next read decides the layout again; its first frame may be the rest of a lost one, so
    // it counts only from its first report, where the held trigger is let go.
    EXPECT_EQ(Decode(decoder, Records(layout, {AbsY(601), Syn(), AbsX(12), Syn()})),
              (std::vector<GunFrame>{Absolute(10, 20, 0, kTrigger), Absolute(12, 20)}));
    EXPECT_EQ(decoder.layout, layout);
}

TEST_P(InputEventDecoderFrames, AReadWhoseLayoutCannotBeToldIsDiscarded) {
    InputEventDecoder decoder;
    EXPECT_EQ(Decode(decoder, Bytes(48, 0)), std::vector<GunFrame>{});
    EXPECT_EQ(decoder.layout, Layout::kUnknown);
    EXPECT_EQ(decoder.discardedReads, 1u);
    // A read of nothing is no read to discard.
    EXPECT_EQ(Decode(decoder, Bytes()), std::vector<GunFrame>{});
    EXPECT_EQ(decoder.discardedReads, 1u);
    EXPECT_EQ(Decode(decoder, Records(GetParam(), {RelX(1), Syn(), RelX(2), Syn()})),
              std::vector<GunFrame>{Relative(2, 0)});
}

TEST_P(InputEventDecoderFrames, RecordsInTheOtherLayoutAreNeverDecodedAsThis) {
    const Layout layout = GetParam();
    const Layout other = layout == Layout::kTime32 ? Layout::kTime64 : Layout::kTime32;
    InputEventDecoder decoder;
    Decode(decoder, Records(layout, {RelX(1), Syn()}));
    // 48 bytes: whole records in both layouts.
    EXPECT_EQ(Decode(decoder, Records(other, layout == Layout::kTime32
                                                   ? Read{Key(kBtnLeft, 1), Syn()}
                                                   : Read{Scan(1), Key(kBtnLeft, 1), Syn()})),
              std::vector<GunFrame>{});
    EXPECT_EQ(decoder.discardedReads, 1u);
    // The stream is read in the layout that the new bytes show.
    EXPECT_EQ(Decode(decoder, Records(other, {RelY(4), Syn(), Key(kBtnRight, 1), Syn()})),
              std::vector<GunFrame>{Relative(0, 0, kReload)});
    EXPECT_EQ(decoder.layout, other);
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, InputEventDecoderFrames,
                         ::testing::Values(Layout::kTime32, Layout::kTime64),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return info.param == Layout::kTime32 ? std::string("Time32")
                                                                  : std::string("Time64");
                         });

// Bytes that are no event records (another file, a protocol of its own) make no gun events, and
// decoding them never reads outside the read.
TEST(InputEventDecoderTest, GarbageMakesNoFrames) {
    std::mt19937 random(18);
    InputEventDecoder decoder;
    for (int i = 0; i < 2000; ++i) {
        Bytes read(1 + random() % 200);
        for (uint8_t& byte : read) byte = static_cast<uint8_t>(random());
        EXPECT_EQ(Decode(decoder, read), std::vector<GunFrame>{}) << "read " << i;
    }
}

TEST(InputEventDecoderTest, ReleasingHeldButtonsEndsAGunsReading) {
    InputEventDecoder decoder;
    GunFrame frame = {};
    EXPECT_FALSE(ReleaseHeldButtons(decoder, frame));
    Decode(decoder, Records(Layout::kTime32, {AbsX(7), AbsY(8), Key(kBtnLeft, 1), Key(kBtnRight, 1),
                                              Syn(), Key(kBtnRight, 0)}));
    ASSERT_TRUE(ReleaseHeldButtons(decoder, frame));
    EXPECT_EQ(frame, Absolute(7, 8, 0, kTrigger | kReload));
    EXPECT_FALSE(ReleaseHeldButtons(decoder, frame));
}

}  // namespace
