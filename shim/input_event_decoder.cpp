#include "input_event_decoder.h"

#include <cstdint>

namespace {

constexpr uint32_t kMicrosecondsPerSecond = 1000000;
// The largest event type and code that the kernel defines (EV_MAX, KEY_MAX, the largest of all
// types' codes). Newer codes inside a type stay below it.
constexpr uint16_t kMaxEventType = 0x1F;
constexpr uint16_t kMaxEventCode = 0x2FF;
constexpr int32_t kAxisX = kGunAxisX;
constexpr int32_t kAxisY = kGunAxisY;

uint16_t Little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Little32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

size_t TimeSize(EventRecordLayout layout) {
    return layout == EventRecordLayout::kTime32 ? 8 : 16;
}

// Whether a record could be the kernel's in this layout. The kernel's microseconds are below a
// million, and, in 64-bit fields, the upper halves of both time words are 0 (until the year 2106);
// type and code lie in their ranges. Read in the wrong layout, real records fail these tests
// almost always: the other layout's time words land on type and code, and its type, code and
// value on the time.
bool IsPlausibleRecord(const uint8_t* record, EventRecordLayout layout) {
    uint32_t microseconds = 0;
    if (layout == EventRecordLayout::kTime32) {
        microseconds = Little32(record + 4);
    } else {
        if (Little32(record + 4) != 0 || Little32(record + 12) != 0) return false;
        microseconds = Little32(record + 8);
    }
    if (microseconds >= kMicrosecondsPerSecond) return false;
    const uint8_t* event = record + TimeSize(layout);
    return Little16(event) <= kMaxEventType && Little16(event + 2) <= kMaxEventCode;
}

bool FitsLayout(const uint8_t* bytes, size_t length, EventRecordLayout layout) {
    const size_t size = static_cast<size_t>(layout);
    if (length == 0 || length % size != 0) return false;
    for (size_t offset = 0; offset < length; offset += size) {
        if (!IsPlausibleRecord(bytes + offset, layout)) return false;
    }
    return true;
}

int32_t Saturate(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

void ClearFrame(InputEventDecoder& decoder) {
    decoder.frameHeld = decoder.held;
    decoder.framePressed = 0;
    decoder.frameAbsolute = 0;
    decoder.frameRelativeX = 0;
    decoder.frameRelativeY = 0;
    decoder.frameRelative = 0;
}

void BeginDropping(InputEventDecoder& decoder) {
    decoder.dropping = 1;
    ClearFrame(decoder);
}

bool EndFrame(InputEventDecoder& decoder, GunFrame& frame) {
    const uint32_t before = decoder.held;
    const uint32_t after = decoder.frameHeld;
    // A press and release inside one frame is a click: both edges, press first. A release and
    // press of a held button inside one frame leaves it held, with no edge.
    const uint32_t clicked = ~before & ~after & decoder.framePressed;
    const uint32_t pressed = (~before & after) | clicked;
    const uint32_t released = (before & ~after) | clicked;
    if (decoder.frameAbsolute & kAxisX) decoder.absoluteX = decoder.frameAbsoluteX;
    if (decoder.frameAbsolute & kAxisY) decoder.absoluteY = decoder.frameAbsoluteY;
    decoder.absoluteKnown |= decoder.frameAbsolute;
    const bool moved = decoder.frameAbsolute != 0 || decoder.frameRelative != 0;
    const int64_t relativeX = decoder.frameRelativeX;
    const int64_t relativeY = decoder.frameRelativeY;
    decoder.held = after;
    ClearFrame(decoder);
    if (!moved && pressed == 0 && released == 0) return false;
    frame = FrameAtRest(decoder);
    // A device that reports both kinds of axes is read as absolute: its position wins (an axis of
    // it not known yet stays where the aim is).
    if (frame.absolute == 0) {
        frame.x = Saturate(relativeX);
        frame.y = Saturate(relativeY);
    }
    frame.pressed = pressed;
    frame.released = released;
    return true;
}

uint32_t GunButtonBit(const InputEventDecoder& decoder, uint16_t code) {
    if (code == decoder.triggerCode) return kGunTriggerBit;
    if (code == decoder.reloadCode) return kGunReloadBit;
    return 0;
}

void ApplyKey(InputEventDecoder& decoder, uint16_t code, int32_t value) {
    const uint32_t bit = GunButtonBit(decoder, code);
    if (bit == 0) return;
    // 2 is the kernel's auto-repeat of a held key: no change.
    if (value == 1) {
        if ((decoder.frameHeld & bit) == 0) decoder.framePressed |= bit;
        decoder.frameHeld |= bit;
    } else if (value == 0) {
        decoder.frameHeld &= ~bit;
    }
}

}  // namespace

EventRecordLayout DetectEventRecordLayout(const uint8_t* bytes, size_t length) {
    const bool time32 = FitsLayout(bytes, length, EventRecordLayout::kTime32);
    const bool time64 = FitsLayout(bytes, length, EventRecordLayout::kTime64);
    if (time32 == time64) return EventRecordLayout::kUnknown;
    return time32 ? EventRecordLayout::kTime32 : EventRecordLayout::kTime64;
}

InputEvent ReadEventRecord(const uint8_t* record, EventRecordLayout layout) {
    const uint8_t* event = record + TimeSize(layout);
    return {Little16(event), Little16(event + 2), static_cast<int32_t>(Little32(event + 4))};
}

void ResetInputEventDecoder(InputEventDecoder& decoder) {
    const uint16_t trigger = decoder.triggerCode;
    const uint16_t reload = decoder.reloadCode;
    decoder = InputEventDecoder{};
    decoder.triggerCode = trigger;
    decoder.reloadCode = reload;
}

// The kernel sends only the axes that changed, so after an open one axis may come long before the
// other; an axis not known yet is left out rather than taken as 0, and with neither known the
// frame moves nothing.
GunFrame FrameAtRest(const InputEventDecoder& decoder) {
    GunFrame frame = {};
    frame.absolute = decoder.absoluteKnown;
    if (decoder.absoluteKnown & kAxisX) frame.x = decoder.absoluteX;
    if (decoder.absoluteKnown & kAxisY) frame.y = decoder.absoluteY;
    return frame;
}

bool AcceptEventRead(InputEventDecoder& decoder, const uint8_t* bytes, size_t length) {
    // A read of nothing says nothing.
    if (length == 0) return false;
    if (decoder.layout != EventRecordLayout::kUnknown) {
        if (FitsLayout(bytes, length, decoder.layout)) return true;
    } else {
        decoder.layout = DetectEventRecordLayout(bytes, length);
        if (decoder.layout != EventRecordLayout::kUnknown) return true;
    }
    // Its events cannot be told apart, or the stream is not what the layout says: the frame that
    // it belongs to is lost, and the next read decides the layout afresh.
    decoder.layout = EventRecordLayout::kUnknown;
    ++decoder.discardedReads;
    BeginDropping(decoder);
    return false;
}

bool ApplyInputEvent(InputEventDecoder& decoder, const InputEvent& event, GunFrame& frame) {
    const bool report = event.type == linux_input::kEvSyn && event.code == linux_input::kSynReport;
    if (decoder.dropping != 0) {
        if (!report) return false;
        // Without the device's state (its ioctls are out of reach of Win32), a button held across
        // the loss is taken as released: a lost release must not leave a key down in the game.
        decoder.dropping = 0;
        return ReleaseHeldButtons(decoder, frame);
    }
    switch (event.type) {
    case linux_input::kEvSyn:
        if (report) return EndFrame(decoder, frame);
        if (event.code == linux_input::kSynDropped) BeginDropping(decoder);
        return false;
    case linux_input::kEvKey:
        ApplyKey(decoder, event.code, event.value);
        return false;
    case linux_input::kEvRel:
        if (event.code == linux_input::kRelX) decoder.frameRelativeX += event.value;
        if (event.code == linux_input::kRelY) decoder.frameRelativeY += event.value;
        if (event.code == linux_input::kRelX || event.code == linux_input::kRelY) {
            decoder.frameRelative = 1;
        }
        return false;
    case linux_input::kEvAbs:
        if (event.code == linux_input::kAbsX) {
            decoder.frameAbsoluteX = event.value;
            decoder.frameAbsolute |= kAxisX;
        } else if (event.code == linux_input::kAbsY) {
            decoder.frameAbsoluteY = event.value;
            decoder.frameAbsolute |= kAxisY;
        }
        return false;
    default:
        return false;
    }
}

bool ReleaseHeldButtons(InputEventDecoder& decoder, GunFrame& frame) {
    const uint32_t held = decoder.held;
    decoder.held = 0;
    ClearFrame(decoder);
    if (held == 0) return false;
    frame = FrameAtRest(decoder);
    frame.released = held;
    return true;
}
