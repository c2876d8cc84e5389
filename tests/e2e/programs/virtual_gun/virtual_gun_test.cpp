// The virtual gun's own logic: the descriptor the kernel parses, the reports it decodes with it,
// the command lines, and finding its event node among other guns'.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "event_node.h"
#include "gun_command.h"
#include "gun_report.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Compares the whole descriptor that GunReportDescriptor builds for default GunAxes byte for byte,
// so any change in item order or item size shows here; with the default 0..32767 both axes use the
// two-byte Logical Maximum form and 16-bit fields.
TEST(GunReportDescriptor, DefaultIsAUsbAbsolutePointerWithThreeButtons) {
    const Bytes expected = {
        0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,        // Generic Desktop, Mouse, Application
        0x09, 0x01, 0xA1, 0x00,                    // Pointer, Physical
        0x05, 0x09, 0x19, 0x01, 0x29, 0x03,        // Buttons 1 to 3
        0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x03, 0x81, 0x02,  // one bit each
        0x75, 0x05, 0x95, 0x01, 0x81, 0x03,        // padding to the byte
        0x05, 0x01,                                // Generic Desktop
        0x09, 0x30, 0x15, 0x00, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x01, 0x81, 0x02,  // X
        0x09, 0x31, 0x15, 0x00, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x01, 0x81, 0x02,  // Y
        0xC0, 0xC0};
    EXPECT_EQ(GunReportDescriptor(GunAxes{}), expected);
}

// The items of the X axis: from its usage to its Input item.
Bytes XAxisItems(const Bytes& descriptor) {
    // Finds the first Usage X pair, then searches for Report Count 1 and Input starting from that
    // point, so X's own Input item ends the slice and not Y's. The two usage bytes are skipped,
    // which leaves Logical Minimum, Logical Maximum and Report Size, the bytes that
    // RangeCase.items lists.
    const Bytes usageX = {0x09, 0x30};
    auto begin = std::search(descriptor.begin(), descriptor.end(), usageX.begin(), usageX.end());
    const Bytes input = {0x95, 0x01, 0x81, 0x02};
    auto end = std::search(begin, descriptor.end(), input.begin(), input.end());
    return Bytes(begin + 2, end);
}

// One axis range with the X items it must produce, and one X value with the little-endian bytes it
// must take in a report.
struct RangeCase {
    const char* name;
    AxisRange range;
    Bytes items;  // Logical Minimum, Logical Maximum, Report Size
    int32_t value;
    Bytes field;  // `value` in the report
};

// Logical values are signed: a top bit set in the shortest form would read as negative.
const RangeCase kRanges[] = {
    {"default", {0, 32767}, {0x15, 0x00, 0x26, 0xFF, 0x7F, 0x75, 0x10}, 32767, {0xFF, 0x7F}},
    {"ten bits", {0, 1023}, {0x15, 0x00, 0x26, 0xFF, 0x03, 0x75, 0x10}, 513, {0x01, 0x02}},
    {"255 takes two bytes", {0, 255}, {0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x10}, 255, {0xFF, 0x00}},
    {"127 takes one", {0, 127}, {0x15, 0x00, 0x25, 0x7F, 0x75, 0x10}, 127, {0x7F, 0x00}},
    {"signed sixteen", {-32768, 32767}, {0x16, 0x00, 0x80, 0x26, 0xFF, 0x7F, 0x75, 0x10}, -2, {0xFE, 0xFF}},
    {"unsigned sixteen needs 32 bits", {0, 65535}, {0x15, 0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00, 0x75, 0x20},
     65535, {0xFF, 0xFF, 0x00, 0x00}},
};

// Only X changes from case to case, so Y keeps its default field of two bytes, which the last
// check reads.
TEST(GunReportDescriptor, AxisRangesAndTheirFields) {
    for (const RangeCase& c : kRanges) {
        SCOPED_TRACE(c.name);
        GunAxes axes;
        axes.x = c.range;
        EXPECT_EQ(XAxisItems(GunReportDescriptor(axes)), c.items);
        // Going by the checks below, the report is 0x05 first, then the X field in as many bytes
        // as its Report Size, then 7 as two little-endian bytes. For example, 513 is 0x0201 and
        // becomes {0x01, 0x02}; -2 in 16 bits is 0xFFFE and becomes {0xFE, 0xFF}; 0..65535 has a
        // 32-bit field, so 65535 takes four bytes.
        const Bytes report = GunInputReport(axes, 0x05, c.value, 7);
        // The size check stops the slices below from reading past the report when a field is
        // shorter than expected.
        ASSERT_EQ(report.size(), 1 + c.field.size() + 2);
        EXPECT_EQ(report[0], 0x05);
        EXPECT_EQ(Bytes(report.begin() + 1, report.end() - 2), c.field);
        EXPECT_EQ(Bytes(report.end() - 2, report.end()), (Bytes{0x07, 0x00}));
    }
}

// FitsAxisField checks the field's width, not the logical range: {0, 1023} gets a 16-bit field
// (see "ten bits"), so 32767 fits and 32768 does not; 0..65535 gets a 32-bit field, so 65536 fits.
TEST(GunReport, ValuesOutsideTheFieldAreRefused) {
    EXPECT_TRUE(FitsAxisField({0, 1023}, 32767));  // beyond the range, within the field
    EXPECT_FALSE(FitsAxisField({0, 1023}, 32768));
    EXPECT_FALSE(FitsAxisField({0, 32767}, -32769));
    EXPECT_TRUE(FitsAxisField({0, 65535}, 65536));
}

// The expected fields after a parse. Rows that name no button or hold expect 1 and 150, which
// shows the defaults the parser fills in; x and y are checked only for lines that parse.
struct CommandCase {
    const char* line;
    bool ok;
    GunCommand::Kind kind;
    int64_t x, y;
    int button, holdMs;
};

// Covers extra whitespace, wrong argument counts, text in numbers, 2147483648 (one past
// INT32_MAX), buttons outside 1..3, a hold of 10001 ms, a stream rate of 0, a stream length of
// 60001 ms and unknown words.
const CommandCase kCommands[] = {
    {"move 100 -5", true, GunCommand::kMove, 100, -5, 1, 150},
    {"  move   1 2  ", true, GunCommand::kMove, 1, 2, 1, 150},
    {"down 2", true, GunCommand::kDown, 0, 0, 2, 150},
    {"up 3", true, GunCommand::kUp, 0, 0, 3, 150},
    {"click 5 6", true, GunCommand::kClick, 5, 6, 1, 150},
    {"click 5 6 2 0", true, GunCommand::kClick, 5, 6, 2, 0},
    {"quit", true, GunCommand::kQuit, 0, 0, 1, 150},
    {"", true, GunCommand::kNone, 0, 0, 1, 150},
    {"move 1", false, GunCommand::kNone, 0, 0, 1, 150},
    {"move 1 2 3", false, GunCommand::kNone, 0, 0, 1, 150},
    {"move 1x 2", false, GunCommand::kNone, 0, 0, 1, 150},
    {"move 2147483648 0", false, GunCommand::kNone, 0, 0, 1, 150},
    {"down 0", false, GunCommand::kNone, 0, 0, 1, 150},
    {"down 4", false, GunCommand::kNone, 0, 0, 1, 150},
    {"click 1 2 1 10001", false, GunCommand::kNone, 0, 0, 1, 150},
    {"quit now", false, GunCommand::kNone, 0, 0, 1, 150},
    {"stream 1000 3000 1 2 3 4", true, GunCommand::kStream, 1, 2, 1, 150},
    {"stream 0 3000 1 2 3 4", false, GunCommand::kNone, 0, 0, 1, 150},
    {"stream 1000 60001 1 2 3 4", false, GunCommand::kNone, 0, 0, 1, 150},
    {"stream 1000 3000 1 2 3", false, GunCommand::kNone, 0, 0, 1, 150},
    {"fire", false, GunCommand::kNone, 0, 0, 1, 150},
};

// Even a failing line must leave kind at kNone and must fill in error, so a caller can rely on
// either one.
TEST(GunCommand, Lines) {
    for (const CommandCase& c : kCommands) {
        SCOPED_TRACE(c.line);
        GunCommand command;
        std::string error;
        EXPECT_EQ(ParseGunCommand(c.line, command, error), c.ok);
        EXPECT_EQ(error.empty(), c.ok);
        EXPECT_EQ(command.kind, c.kind);
        if (!c.ok) continue;
        EXPECT_EQ(command.x, c.x);
        EXPECT_EQ(command.y, c.y);
        EXPECT_EQ(command.button, c.button);
        EXPECT_EQ(command.holdMs, c.holdMs);
    }
}

// The six numbers of a stream are rate, length in ms, start X, start Y, end X, end Y; negative
// coordinates are accepted.
TEST(GunCommand, AStreamsRateLengthAndEnd) {
    GunCommand command;
    std::string error;
    ASSERT_TRUE(ParseGunCommand("stream 250 2000 -1 2 30000 -40", command, error));
    EXPECT_EQ(command.hz, 250);
    EXPECT_EQ(command.durationMs, 2000);
    EXPECT_EQ(command.x, -1);
    EXPECT_EQ(command.y, 2);
    EXPECT_EQ(command.x2, 30000);
    EXPECT_EQ(command.y2, -40);
}

// A small copy of the uhid folder in sysfs, with two guns of the same ids.
class EventNodeTest : public testing::Test {
protected:
    // The pid in the folder's name keeps test processes that run at the same time apart. The
    // folder is removed but not made again, so the first lookup sees no uhid folder at all.
    void SetUp() override {
        root_ = std::filesystem::path(testing::TempDir()) / ("uhid." + std::to_string(getpid()));
        std::filesystem::remove_all(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Builds root/hid/input/inputN with phys and name files. The event folder is made only when
    // event is non-null, which models an input device whose node the kernel has not added yet.
    void Input(const std::string& hid, const std::string& input, const std::string& phys, const char* event) {
        const auto folder = root_ / hid / "input" / input;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "phys") << phys << "\n";
        std::ofstream(folder / "name") << "Lumtrax Test Gun 1\n";
        if (event) std::filesystem::create_directories(folder / event);
    }

    std::filesystem::path root_;
};

// "lumtrax-virtual-gun/1" is a prefix of ".../10", yet event5 is expected, so phys must be
// compared whole.
TEST_F(EventNodeTest, FindsTheNodeOfItsOwnPhys) {
    Input("0003:1209:0001.0001", "input7", "lumtrax-virtual-gun/10", "event4");
    Input("0003:1209:0001.0002", "input8", "lumtrax-virtual-gun/1", "event5");
    EventNode node;
    ASSERT_TRUE(FindEventNode(root_.string(), "lumtrax-virtual-gun/1", node));
    EXPECT_EQ(node.event, "event5");
    EXPECT_EQ(node.hid, "0003:1209:0001.0002");
}

// Three stages: no folder at all, an input device without an event folder, then the complete
// device; only the last is found.
TEST_F(EventNodeTest, NothingUntilTheNodeIsThere) {
    EventNode node;
    EXPECT_FALSE(FindEventNode(root_.string(), "lumtrax-virtual-gun/1", node));  // no uhid folder yet
    Input("0003:1209:0001.0001", "input7", "lumtrax-virtual-gun/1", nullptr);
    EXPECT_FALSE(FindEventNode(root_.string(), "lumtrax-virtual-gun/1", node));
    Input("0003:1209:0001.0001", "input7", "lumtrax-virtual-gun/1", "event4");
    EXPECT_TRUE(FindEventNode(root_.string(), "lumtrax-virtual-gun/1", node));
    EXPECT_EQ(node.event, "event4");
}

// Guns as real ones are: each top-level collection an application of its own, with its report id.
TEST(GunReportDescriptor, ACompositeGunIsAKeyboardAMouseAndAGamepad) {
    const Bytes expected = {
        0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x01,  // Keyboard, report 1
        0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,
        0x19, 0x00, 0x29, 0x65, 0x15, 0x00, 0x25, 0x65, 0x75, 0x08, 0x95, 0x01, 0x81, 0x00,  // one key
        0xC0,
        0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x02,  // Mouse, report 2
        0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19, 0x01, 0x29, 0x05,  // Pointer; buttons 1 to 5
        0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x05, 0x81, 0x02,
        0x75, 0x03, 0x95, 0x01, 0x81, 0x03,  // padding to the byte
        0x05, 0x01,
        0x09, 0x30, 0x15, 0x00, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x01, 0x81, 0x02,  // X
        0x09, 0x31, 0x15, 0x00, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x01, 0x81, 0x02,  // Y
        0xC0, 0xC0,
        0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0x85, 0x03,  // Game Pad, report 3: buttons 1 to 8
        0x05, 0x09, 0x19, 0x01, 0x29, 0x08, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02,
        0xC0};
    // A composite gun has three top-level collections, so three nodes, each report carrying the id
    // 1, 2 or 3 given above.
    EXPECT_EQ(GunKindDescriptor(GunKind::kComposite, GunAxes{}), expected);
    EXPECT_EQ(GunNodeCount(GunKind::kComposite), 3);
}

TEST(GunReportDescriptor, AnArcadeGunIsAMouseAndAJoystick) {
    Bytes expected = GunReportDescriptor(GunAxes{});
    // The first six bytes open the Mouse application collection, and the report id item goes
    // straight after them; the joystick collection is then appended.
    expected.insert(expected.begin() + 6, {0x85, 0x01});  // the mouse is report 1
    const Bytes joystick = {
        0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x85, 0x02,  // Joystick, report 2
        0x05, 0x09, 0x19, 0x01, 0x29, 0x02, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x02, 0x81, 0x02,
        0x75, 0x06, 0x95, 0x01, 0x81, 0x03, 0xC0};
    expected.insert(expected.end(), joystick.begin(), joystick.end());
    EXPECT_EQ(GunKindDescriptor(GunKind::kArcade, GunAxes{}), expected);
    EXPECT_EQ(GunNodeCount(GunKind::kArcade), 2);
    // Guns made through uinput have no descriptor, and the plain mouse kind uses the
    // single-collection descriptor without report ids.
    EXPECT_TRUE(GunKindDescriptor(GunKind::kUinput, GunAxes{}).empty());
    EXPECT_EQ(GunKindDescriptor(GunKind::kMouse, GunAxes{}), GunReportDescriptor(GunAxes{}));
}

// Each report carries its collection's id first; the pointer's buttons are as many as its
// collection has.
TEST(GunReport, ReportsOfGunsWithSeveralCollections) {
    // With all button bits set (0xFF), the pointer report keeps only as many bits as its
    // collection has buttons: composite has five (0x1F) and arcade three (0x07). 0x1234 becomes
    // 0x34, 0x12, and the plain mouse has no id byte. The keyboard report has a zero byte before
    // the key.
    const struct {
        const char* name;
        Bytes report;
        Bytes expected;
    } cases[] = {
        {"composite pointer", GunPointerReport(GunKind::kComposite, GunAxes{}, 0xFF, 0x1234, 7),
         {0x02, 0x1F, 0x34, 0x12, 0x07, 0x00}},
        {"arcade pointer", GunPointerReport(GunKind::kArcade, GunAxes{}, 0xFF, 1, 2),
         {0x01, 0x07, 0x01, 0x00, 0x02, 0x00}},
        {"plain pointer", GunPointerReport(GunKind::kMouse, GunAxes{}, 0x01, 1, 2),
         {0x01, 0x01, 0x00, 0x02, 0x00}},
        {"joystick", GunButtonsReport(kArcadeJoystickId, 0x02), {0x02, 0x02}},
        {"gamepad", GunButtonsReport(kCompositePadId, 0x80), {0x03, 0x80}},
        {"keyboard", GunKeyboardReport(kCompositeKeyboardId, 4), {0x01, 0x00, 0x04}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.report, c.expected);
    }
}

// What the kernel's HID parser takes from a descriptor, per top-level collection (one event node
// each): its application, its report id, its buttons, and its X and Y ranges, if any.
struct TopLevel {
    // reportId stays 0 when the collection has no Report ID item; axes says whether an Input item
    // used X or Y.
    uint32_t application = 0;
    int reportId = 0;
    int buttons = 0;
    bool axes = false;
    AxisRange x, y;
};

// A small walk over the item stream. It keeps only the usage page, the logical minimum and
// maximum, the usage maximum and the pending usages, which is enough to tell what each top-level
// collection becomes.
std::vector<TopLevel> TopLevels(const Bytes& descriptor) {
    std::vector<TopLevel> found;
    uint32_t page = 0, usageMaximum = 0;
    int32_t minimum = 0, maximum = 0;
    std::vector<uint32_t> usages;
    int depth = 0;
    for (size_t i = 0; i < descriptor.size();) {
        const uint8_t prefix = descriptor[i];
        // The low two bits of the prefix give the data size, where 3 means four bytes: 0x26
        // carries two bytes and 0x27 four.
        const int size = (prefix & 3) == 3 ? 4 : prefix & 3;
        uint32_t data = 0;
        for (int b = 0; b < size; ++b) data |= static_cast<uint32_t>(descriptor[i + 1 + b]) << (8 * b);
        // Logical values are sign-extended from their own size, so 0x16 0x00 0x80 reads as -32768
        // and 0x26 0xFF 0x00 as 255. data stays unsigned for pages and usages.
        const int32_t value = size == 1 ? static_cast<int8_t>(data) : size == 2 ? static_cast<int16_t>(data)
                                                                               : static_cast<int32_t>(data);
        i += 1 + static_cast<size_t>(size);
        // Masking off the size bits leaves the item's tag and type, which pick the cases below.
        switch (prefix & 0xFC) {
        case 0x04: page = data; break;
        case 0x08: usages.push_back(data); break;
        case 0x28: usageMaximum = data; break;
        case 0x14: minimum = value; break;
        case 0x24: maximum = value; break;
        // The report id goes to the newest top-level collection, as in these descriptors, where it
        // follows the collection's opening items.
        case 0x84: found.back().reportId = static_cast<int>(data); break;
        case 0xA0:
            // Only a collection opened at depth 0 counts as a top level; the nested Physical
            // collection stays part of it. Its application is the last usage seen before it.
            if (depth++ == 0) {
                TopLevel top;
                top.application = usages.empty() ? 0 : usages.back();
                found.push_back(top);
            }
            break;
        case 0xC0: --depth; break;
        // On an Input item, a Button page sets the button count from the usage maximum, and
        // Generic Desktop usages X and Y take the current logical range.
        case 0x80:
            if (page == 0x09) found.back().buttons = static_cast<int>(usageMaximum);
            for (uint32_t usage : usages) {
                if (page != 0x01 || (usage != 0x30 && usage != 0x31)) continue;
                found.back().axes = true;
                (usage == 0x30 ? found.back().x : found.back().y) = AxisRange{minimum, maximum};
            }
            break;
        }
        // A main item (Input, Output, Feature, Collection or End Collection) uses up the pending
        // usages, so the Mouse usage does not carry over to the Pointer collection's items.
        if ((prefix & 0x0C) == 0x00) usages.clear();  // a main item ends the local items
    }
    return found;
}

// Each kind of HID gun: its top-level collections (the event nodes the kernel makes), report ids,
// buttons, and the ranges of its aim, on its mouse alone (the pointer is the node with axes).
TEST(GunKinds, TheCollectionsOfEachHidKind) {
    // The application usages, as labelled in the expected descriptors above: Mouse, Keyboard, Game
    // Pad, Joystick.
    constexpr uint32_t M = 0x02, K = 0x06, P = 0x05, J = 0x04;
    const AxisRange common{0, 32767};
    // collections are listed in descriptor order; otherButtons is the button count of the joystick
    // or gamepad collection, or 0 when the kind has neither.
    const struct {
        const char* word;
        std::vector<std::pair<uint32_t, int>> collections;  // application, report id
        int mouseButtons, otherButtons;
        AxisRange x, y;
    } cases[] = {
        {"mouse", {{M, 0}}, 3, 0, common, common},
        {"composite", {{K, 1}, {M, 2}, {P, 3}}, 5, 8, common, common},
        {"arcade", {{M, 1}, {J, 2}}, 3, 2, common, common},
        {"ir", {{M, 1}, {K, 2}, {P, 3}}, 3, 8, common, common},
        {"camera", {{M, 1}, {K, 2}}, 5, 0, common, common},
        {"retro", {{M, 1}, {K, 2}, {J, 3}}, 3, 3, {0, 1023}, {0, 767}},
        {"wii", {{M, 1}, {K, 2}}, 3, 0, common, common},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const GunKindInfo* info = GunKindNamed(c.word);
        ASSERT_NE(info, nullptr);
        EXPECT_FALSE(GunKindIsUinput(info->kind));
        // Built with the kind's own axes, as ParseOptions does when no range is given, which is
        // why retro expects 0..1023 x 0..767.
        const std::vector<TopLevel> tops = TopLevels(GunKindDescriptor(info->kind, info->axes));
        ASSERT_EQ(tops.size(), c.collections.size());
        EXPECT_EQ(GunNodeCount(info->kind), static_cast<int>(tops.size()));
        for (size_t i = 0; i < tops.size(); ++i) {
            EXPECT_EQ(tops[i].application, c.collections[i].first) << i;
            EXPECT_EQ(tops[i].reportId, c.collections[i].second) << i;
            // Only the mouse collection may carry axes. The keyboard's usage maximum is a key
            // code, not a button count, so its buttons are not checked.
            EXPECT_EQ(tops[i].axes, tops[i].application == M) << i;
            if (tops[i].application == M) {
                EXPECT_EQ(tops[i].buttons, c.mouseButtons);
                EXPECT_EQ(tops[i].x.minimum, c.x.minimum);
                EXPECT_EQ(tops[i].x.maximum, c.x.maximum);
                EXPECT_EQ(tops[i].y.minimum, c.y.minimum);
                EXPECT_EQ(tops[i].y.maximum, c.y.maximum);
            } else if (tops[i].application != K) {
                EXPECT_EQ(tops[i].buttons, c.otherButtons);
            }
        }
        // The pointer's report: its collection's id, its buttons, X and Y in 16-bit fields.
        const GunCollection* mouse = GunKindCollection(info->kind, GunCollection::kMouse);
        ASSERT_NE(mouse, nullptr);
        // X 0x0102 and Y 0x0304 come out as 0x02, 0x01, 0x04, 0x03. The button byte is masked to
        // the mouse's count: with 3 buttons (1 << 3) - 1 is 0x07, and with 5 it is 0x1F.
        Bytes report = GunPointerReport(info->kind, info->axes, 0xFF, 0x0102, 0x0304);
        // A report id of 0 means the report has no id byte, as with the plain mouse.
        if (mouse->reportId != 0) {
            ASSERT_EQ(report.front(), mouse->reportId);
            report.erase(report.begin());
        }
        EXPECT_EQ(report, (Bytes{static_cast<uint8_t>((1u << c.mouseButtons) - 1), 0x02, 0x01, 0x04, 0x03}));
    }
    // An unknown word finds no entry rather than a default kind.
    EXPECT_EQ(GunKindNamed("lightgun"), nullptr);
}

// The guns made through uinput: no descriptor, one node, the driver's whole range, and the
// buttons that their drivers give.
TEST(GunKinds, TheGunsMadeThroughUinput) {
    // The key codes these kinds send for buttons 1 to 3, and whether they ask for Y reversed.
    const struct {
        const char* word;
        std::vector<uint16_t> buttons;
        bool reverseY;
    } cases[] = {
        {"uinput", {0x120, 0x121, 0x122}, true},   // BTN_TRIGGER, BTN_THUMB, BTN_THUMB2
        {"guncon2", {0x110, 0x111, 0x112}, false},  // BTN_LEFT, BTN_RIGHT, BTN_MIDDLE
        {"guncon3", {0x120, 0x121, 0x122}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const GunKindInfo* info = GunKindNamed(c.word);
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(GunKindIsUinput(info->kind));
        EXPECT_TRUE(GunKindDescriptor(info->kind, info->axes).empty());
        EXPECT_EQ(GunNodeCount(info->kind), 1);
        EXPECT_EQ(info->uinputButtons, c.buttons);
        EXPECT_EQ(info->reverseY, c.reverseY);
        EXPECT_EQ(info->axes.x.minimum, -32768);
        EXPECT_EQ(info->axes.y.maximum, 32767);
    }
}

// The kinds' table is in GunKind's order: a kind finds its own entry.
TEST(GunKinds, EachKindFindsItsOwnEntry) {
    // GunKindOf returns a reference into the table, so equal addresses show that indexing by kind
    // matches the table's order.
    for (const GunKindInfo& info : GunKinds()) {
        SCOPED_TRACE(info.word);
        EXPECT_EQ(&GunKindOf(info.kind), &info);
    }
}

// A down or up may name the node of a gun with several; each node has its own buttons.
TEST(GunCommand, ButtonsOfANamedNode) {
    // Rows that fail leave their node and button unchecked. The accepted and refused rows show the
    // limits per node: mouse 5, joy 2, pad 1..8, and key 4..101.
    const struct {
        const char* line;
        bool ok;
        GunCommand::Node node;
        int button;
    } cases[] = {
        {"down 1", true, GunCommand::kMain, 1},
        {"down mouse 5", true, GunCommand::kMouse, 5},
        {"up joy 2", true, GunCommand::kJoystick, 2},
        {"down pad 8", true, GunCommand::kPad, 8},
        {"down key 4", true, GunCommand::kKey, 4},
        {"down key 101", true, GunCommand::kKey, 101},
        {"down mouse 6", false, GunCommand::kMain, 1},
        {"down joy 3", false, GunCommand::kMain, 1},
        {"down pad 0", false, GunCommand::kMain, 1},
        {"down key 3", false, GunCommand::kMain, 1},
        {"down key 102", false, GunCommand::kMain, 1},
        {"down gun 1", false, GunCommand::kMain, 1},
        {"down joy 1 2", false, GunCommand::kMain, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        GunCommand command;
        std::string error;
        EXPECT_EQ(ParseGunCommand(c.line, command, error), c.ok);
        EXPECT_EQ(error.empty(), c.ok);
        if (!c.ok) continue;
        // The expected kind comes from the line's first letter: rows that start with 'u' are ups.
        EXPECT_EQ(command.kind, c.line[0] == 'u' ? GunCommand::kUp : GunCommand::kDown);
        EXPECT_EQ(command.node, c.node);
        EXPECT_EQ(command.button, c.button);
    }
}

// Writes the capabilities/abs file that the node search reads. "3" sets the bits of ABS_X and
// ABS_Y and "0" sets none, so event6 is the node expected as the pointer.
TEST_F(EventNodeTest, AGunWithSeveralNodesIsFoundWhole) {
    const auto abs = [this](const std::string& hid, const std::string& input, const char* bits) {
        std::filesystem::create_directories(root_ / hid / "input" / input / "capabilities");
        std::ofstream(root_ / hid / "input" / input / "capabilities" / "abs") << bits << "\n";
    };
    // Another gun, plugged in before, with the same ids.
    Input("0003:F143:1001.0001", "input3", "lumtrax-virtual-gun/10", "event2");
    abs("0003:F143:1001.0001", "input3", "3");
    Input("0003:F143:1001.0002", "input7", "lumtrax-virtual-gun/1", "event5");
    abs("0003:F143:1001.0002", "input7", "0");
    Input("0003:F143:1001.0002", "input8", "lumtrax-virtual-gun/1", "event6");
    abs("0003:F143:1001.0002", "input8", "3");
    EventNodes nodes;
    // The other gun's event2 has a different phys and is not counted, so only two of the three
    // nodes asked for exist.
    EXPECT_FALSE(FindEventNodes(root_.string(), "lumtrax-virtual-gun/1", 3, nodes)) << "two of three";
    Input("0003:F143:1001.0002", "input9", "lumtrax-virtual-gun/1", "event7");
    abs("0003:F143:1001.0002", "input9", "0");
    ASSERT_TRUE(FindEventNodes(root_.string(), "lumtrax-virtual-gun/1", 3, nodes));
    EXPECT_EQ(nodes.hid, "0003:F143:1001.0002");
    EXPECT_EQ(nodes.pointer, "event6");
    // Only the set of nodes is checked, so the test sorts a copy rather than rely on the order
    // they were found in.
    std::vector<std::string> events = nodes.events;
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"event5", "event6", "event7"}));
}

}  // namespace
