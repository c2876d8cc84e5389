// Decoding the event records that reads of a Linux input device return into a gun's frames.
//
// A record is the kernel's input event: a time stamp, then u16 type, u16 code, s32 value. Its
// size depends on the reading process, not on the device: 16 bytes (32-bit seconds and
// microseconds) for a 32-bit process, 24 bytes (64-bit seconds and microseconds) for a 64-bit one,
// which is what Wine's newer WoW64 mode reads with. The decoder finds out which from the bytes.
//
// The kernel groups a device's changes into frames, each ended by SYN_REPORT; a frame's changes
// are one report and are applied together, at its SYN_REPORT. SYN_DROPPED says that the device's
// queue overflowed: everything up to and including the next SYN_REPORT is discarded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gun_axes.h"

namespace linux_input {
constexpr uint16_t kEvSyn = 0x00;
constexpr uint16_t kEvKey = 0x01;
constexpr uint16_t kEvRel = 0x02;
constexpr uint16_t kEvAbs = 0x03;
constexpr uint16_t kSynReport = 0;
constexpr uint16_t kSynDropped = 3;
constexpr uint16_t kRelX = 0x00;
constexpr uint16_t kRelY = 0x01;
constexpr uint16_t kAbsX = 0x00;
constexpr uint16_t kAbsY = 0x01;
constexpr uint16_t kBtnLeft = 0x110;
constexpr uint16_t kBtnRight = 0x111;
constexpr uint16_t kBtnMiddle = 0x112;
}  // namespace linux_input

enum class EventRecordLayout : int32_t {
    kUnknown = 0,
    kTime32 = 16,  // 32-bit seconds and microseconds
    kTime64 = 24,  // 64-bit seconds and microseconds
};

// What the bytes of one read say about the layout. kUnknown: they fit neither or both.
EventRecordLayout DetectEventRecordLayout(const uint8_t* bytes, size_t length);

struct InputEvent {
    uint16_t type;
    uint16_t code;
    int32_t value;
};

// The record at `record` (whole, little-endian, in `layout`).
InputEvent ReadEventRecord(const uint8_t* record, EventRecordLayout layout);

// A gun's buttons, as bits of GunFrame::pressed and ::released. The trigger and the reload button
// are the codes that the decoder is given (BTN_LEFT and BTN_RIGHT unless the profile says
// otherwise), as a Raw Input gun's left and right buttons are; a gun's other buttons (BTN_MIDDLE,
// BTN_SIDE, BTN_EXTRA: pedals, start, extra buttons) are not read, as raw mode reads no middle or
// X button either.
constexpr uint32_t kGunTriggerBit = 1;
constexpr uint32_t kGunReloadBit = 2;

// One frame's effect on a gun.
struct GunFrame {
    // kGunAxisX and kGunAxisY (gun_axes.h): those axes are the device's absolute position (device
    // units); an axis that the device has not reported since it was opened is not set, and its
    // value means nothing. 0: x, y are a relative move.
    int32_t absolute;
    int32_t x;
    int32_t y;
    uint32_t pressed;   // buttons that went down in this frame
    uint32_t released;  // buttons that went up; a press and release inside one frame sets both
};

// A device's decoding state, carried from read to read. Plain words, no allocation.
struct InputEventDecoder {
    EventRecordLayout layout = EventRecordLayout::kUnknown;
    int32_t dropping = 0;      // discarding until the next SYN_REPORT
    uint32_t held = 0;         // buttons down as of the last applied frame
    int32_t absoluteKnown = 0; // bits 0 (x) and 1 (y): reported at least once
    int32_t absoluteX = 0;
    int32_t absoluteY = 0;
    // The frame being gathered.
    uint32_t frameHeld = 0;      // buttons as the frame's events leave them
    uint32_t framePressed = 0;   // buttons that went down at some point of the frame
    int32_t frameAbsolute = 0;   // bits 0 (x) and 1 (y): reported in this frame
    int32_t frameAbsoluteX = 0;
    int32_t frameAbsoluteY = 0;
    int64_t frameRelativeX = 0;
    int64_t frameRelativeY = 0;
    int32_t frameRelative = 0;   // a relative move came in this frame
    // Reads that could not be decoded (layout unknown or not fitting, torn records).
    uint32_t discardedReads = 0;
    // The key codes of the trigger and the reload button (a frame's kGunTriggerBit, kGunReloadBit).
    uint16_t triggerCode = linux_input::kBtnLeft;
    uint16_t reloadCode = linux_input::kBtnRight;
};

// A fresh decoder, for a device that is opened (again): its button codes stay.
void ResetInputEventDecoder(InputEventDecoder& decoder);

// The frame that leaves the gun where the decoder's device has put it and presses nothing: the
// axes of its absolute position that are known, or a relative move of nothing.
GunFrame FrameAtRest(const InputEventDecoder& decoder);

// Takes one read's bytes: true when they can be decoded as whole records of the decoder's layout,
// which the first decodable read decides. A read that cannot (its layout cannot be told, a torn
// record, records that do not fit the layout) is discarded with the rest of its frame: the decoder
// drops events until the next SYN_REPORT and decides the layout again from the next read.
bool AcceptEventRead(InputEventDecoder& decoder, const uint8_t* bytes, size_t length);

// Takes one event; true when it ended a frame that changed something, given in `frame`.
bool ApplyInputEvent(InputEventDecoder& decoder, const InputEvent& event, GunFrame& frame);

// The frame that ends a gun's reading (device gone): every held button released. False when
// none is held.
bool ReleaseHeldButtons(InputEventDecoder& decoder, GunFrame& frame);

// Decodes one read, calling onFrame(const GunFrame&) for each frame that it completes.
template <typename OnFrame>
void DecodeEventRead(InputEventDecoder& decoder, const uint8_t* bytes, size_t length,
                     OnFrame&& onFrame) {
    if (!AcceptEventRead(decoder, bytes, length)) return;
    const size_t size = static_cast<size_t>(decoder.layout);
    GunFrame frame = {};
    for (size_t offset = 0; offset + size <= length; offset += size) {
        if (ApplyInputEvent(decoder, ReadEventRecord(bytes + offset, decoder.layout), frame)) {
            onFrame(static_cast<const GunFrame&>(frame));
        }
    }
}
