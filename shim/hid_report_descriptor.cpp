#include "hid_report_descriptor.h"

#include <cstdint>

namespace {

// Item prefix: size in bits 0-1 (0, 1, 2 or 4 bytes), type in bits 2-3, tag in bits 4-7.
constexpr uint8_t kLongItemPrefix = 0xFE;
enum ItemType : uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };
enum MainTag : uint8_t { kInput = 0x8, kCollection = 0xA, kEndCollection = 0xC };
enum GlobalTag : uint8_t {
    kUsagePage = 0x0,
    kLogicalMinimum = 0x1,
    kLogicalMaximum = 0x2,
    kReportSize = 0x7,
    kReportCount = 0x9,
    kPush = 0xA,
    kPop = 0xB,
};
enum LocalTag : uint8_t { kUsage = 0x0, kUsageMinimum = 0x1, kUsageMaximum = 0x2 };

// Input item data bits.
constexpr uint32_t kConstant = 0x1;
constexpr uint32_t kVariable = 0x2;
constexpr uint32_t kRelative = 0x4;

// Usages with their page in the upper 16 bits.
constexpr uint32_t kPointer = 0x00010001;
constexpr uint32_t kMouse = 0x00010002;
constexpr uint32_t kX = 0x00010030;
constexpr uint32_t kY = 0x00010031;

constexpr int kGlobalStackDepth = 4;
constexpr int kMaxCollectionDepth = 32;
constexpr int kMaxUsageRanges = 32;

struct Globals {
    uint32_t usagePage;
    int64_t logicalMinimum;
    int64_t logicalMaximum;
    uint32_t reportSize;
    uint32_t reportCount;
};

struct UsageRange {
    uint32_t first;
    uint32_t last;
    bool ownPage;  // given in 4 bytes, with its page: no Usage Page changes it
};

struct Parser {
    Globals globals;
    Globals pushed[kGlobalStackDepth];
    int pushedCount;
    UsageRange usages[kMaxUsageRanges];
    int usageCount;
    uint32_t usageMinimum;  // as given, without a page
    uint32_t pointerCollections;  // bit n: the collection at depth n is a mouse or pointer
    int collectionDepth;
    HidPointerAxes axes;
};

uint32_t WithPage(uint32_t usage, uint32_t page) { return (page << 16) | (usage & 0xFFFF); }

int64_t SignedData(uint32_t data, uint8_t size) {
    switch (size) {
    case 1: return static_cast<int8_t>(data);
    case 2: return static_cast<int16_t>(data);
    case 4: return static_cast<int32_t>(data);
    default: return 0;
    }
}

// A usage of 1 or 2 bytes takes the current usage page; one of 4 bytes carries its own. A range
// runs over the values as given, as the kernel counts it.
void AddUsages(Parser& parser, uint32_t first, uint32_t last, uint8_t size) {
    // Beyond the table's room, usages are not kept: X and Y come early in a pointer's list.
    if (parser.usageCount == kMaxUsageRanges || last < first) return;
    if (size == 4) {
        // A range lies inside one page.
        if ((first >> 16) == (last >> 16)) parser.usages[parser.usageCount++] = {first, last, true};
        return;
    }
    const uint32_t page = parser.globals.usagePage;
    parser.usages[parser.usageCount++] = {WithPage(first, page), WithPage(last, page), false};
}

// At a main item the kernel gives the last Usage Page to the short usages before it, from the
// last one back to the first that already has that page: "Usage (X), Usage Page (Generic
// Desktop), Input" is Generic Desktop X.
void ApplyLastUsagePage(Parser& parser) {
    const uint32_t page = parser.globals.usagePage;
    for (int i = parser.usageCount - 1; i >= 0; --i) {
        UsageRange& range = parser.usages[i];
        if (range.ownPage) continue;
        if ((range.first >> 16) == page) break;
        range = {WithPage(range.first, page), WithPage(range.last, page), false};
    }
}

bool HasUsage(const Parser& parser, uint32_t usage) {
    for (int i = 0; i < parser.usageCount; ++i) {
        if (usage >= parser.usages[i].first && usage <= parser.usages[i].last) return true;
    }
    return false;
}

void NoteAxis(HidAxisRange& axis, const Globals& globals) {
    if (axis.found != 0) return;
    // A range that an s32 cannot hold, or that is empty, is no range the kernel could report in.
    if (globals.logicalMaximum > INT32_MAX || globals.logicalMinimum >= globals.logicalMaximum) {
        return;
    }
    axis = {1, static_cast<int32_t>(globals.logicalMinimum),
            static_cast<int32_t>(globals.logicalMaximum)};
}

void OnInput(Parser& parser, uint32_t data) {
    if (parser.pointerCollections == 0) return;
    if ((data & (kConstant | kVariable | kRelative)) != kVariable) return;
    if (parser.globals.reportCount == 0 || parser.globals.reportSize == 0) return;
    if (HasUsage(parser, kX)) NoteAxis(parser.axes.x, parser.globals);
    if (HasUsage(parser, kY)) NoteAxis(parser.axes.y, parser.globals);
}

bool OnCollection(Parser& parser) {
    if (parser.collectionDepth == kMaxCollectionDepth) return false;
    const uint32_t usage = parser.usageCount > 0 ? parser.usages[0].first : 0;
    if (usage == kMouse || usage == kPointer) {
        parser.pointerCollections |= 1u << parser.collectionDepth;
    }
    ++parser.collectionDepth;
    return true;
}

bool OnEndCollection(Parser& parser) {
    if (parser.collectionDepth == 0) return false;
    --parser.collectionDepth;
    parser.pointerCollections &= ~(1u << parser.collectionDepth);
    return true;
}

// False when the descriptor is malformed here.
bool OnMain(Parser& parser, uint8_t tag, uint32_t data) {
    ApplyLastUsagePage(parser);
    bool wellFormed = true;
    if (tag == kInput) OnInput(parser, data);
    if (tag == kCollection) wellFormed = OnCollection(parser);
    if (tag == kEndCollection) wellFormed = OnEndCollection(parser);
    // Local items last until the next main item.
    parser.usageCount = 0;
    parser.usageMinimum = 0;
    return wellFormed;
}

bool OnGlobal(Parser& parser, uint8_t tag, uint32_t data, uint8_t size) {
    Globals& globals = parser.globals;
    switch (tag) {
    case kUsagePage: globals.usagePage = data & 0xFFFF; break;
    case kLogicalMinimum: globals.logicalMinimum = SignedData(data, size); break;
    // As the kernel reads it: unsigned unless the minimum is negative, so that a 2-byte 0xFFFF
    // above a minimum of 0 is 65535.
    case kLogicalMaximum:
        globals.logicalMaximum = globals.logicalMinimum < 0 ? SignedData(data, size) : data;
        break;
    case kReportSize: globals.reportSize = data; break;
    case kReportCount: globals.reportCount = data; break;
    case kPush:
        if (parser.pushedCount == kGlobalStackDepth) return false;
        parser.pushed[parser.pushedCount++] = globals;
        break;
    case kPop:
        if (parser.pushedCount == 0) return false;
        globals = parser.pushed[--parser.pushedCount];
        break;
    default: break;
    }
    return true;
}

void OnLocal(Parser& parser, uint8_t tag, uint32_t data, uint8_t size) {
    switch (tag) {
    case kUsage: AddUsages(parser, data, data, size); break;
    case kUsageMinimum: parser.usageMinimum = data; break;
    case kUsageMaximum: AddUsages(parser, parser.usageMinimum, data, size); break;
    default: break;
    }
}

}  // namespace

HidPointerAxes FindPointerAxes(const uint8_t* descriptor, size_t length) {
    Parser parser = {};
    size_t at = 0;
    while (at < length) {
        const uint8_t prefix = descriptor[at];
        if (prefix == kLongItemPrefix) {
            // Long items (none are defined) carry their data size in the next byte.
            if (length - at < 3) break;
            const size_t dataSize = descriptor[at + 1];
            if (length - at - 3 < dataSize) break;
            at += 3 + dataSize;
            continue;
        }
        const uint8_t size = (prefix & 0x3) == 3 ? 4 : (prefix & 0x3);
        const uint8_t type = (prefix >> 2) & 0x3;
        const uint8_t tag = prefix >> 4;
        if (length - at - 1 < size) break;
        uint32_t data = 0;
        for (uint8_t i = 0; i < size; ++i) data |= static_cast<uint32_t>(descriptor[at + 1 + i]) << (8 * i);
        at += 1 + size;
        bool wellFormed = true;
        if (type == kMain) wellFormed = OnMain(parser, tag, data);
        if (type == kGlobal) wellFormed = OnGlobal(parser, tag, data, size);
        if (type == kLocal) OnLocal(parser, tag, data, size);
        if (!wellFormed) break;
    }
    return parser.axes;
}
