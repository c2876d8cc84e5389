#include "gun_axis_range.h"

#include "hid_report_descriptor.h"

namespace {

constexpr int64_t kRawAbsoluteMaximum = 65535;

GunAxisRange RangeOrFallback(const HidAxisRange& axis) {
    if (axis.found == 0) return kFallbackAxisRange;
    return {axis.logicalMinimum, axis.logicalMaximum};
}

// Rounds toward negative infinity, also for a negative numerator (a value below the range).
int64_t FloorDivide(int64_t numerator, int64_t denominator) {
    const int64_t quotient = numerator / denominator;
    return (numerator % denominator != 0 && numerator < 0) ? quotient - 1 : quotient;
}

}  // namespace

GunAxisRanges GunAxisRangesOf(const uint8_t* reportDescriptor, size_t length) {
    HidPointerAxes axes = {};
    if (reportDescriptor != nullptr) axes = FindPointerAxes(reportDescriptor, length);
    return {RangeOrFallback(axes.x), RangeOrFallback(axes.y),
            (axes.x.found != 0 ? 1 : 0) | (axes.y.found != 0 ? 2 : 0)};
}

int32_t RawAbsoluteOf(int32_t value, GunAxisRange range) {
    // A range that is empty or reversed cannot come from the rules above; it maps nothing.
    if (range.maximum <= range.minimum) return 0;
    const int64_t span = static_cast<int64_t>(range.maximum) - range.minimum;
    const int64_t offset = static_cast<int64_t>(value) - range.minimum;
    // (offset x 65535 / span), rounded half up; below 2^49, so no overflow.
    const int64_t scaled = FloorDivide(2 * offset * kRawAbsoluteMaximum + span, 2 * span);
    if (scaled > INT32_MAX) return INT32_MAX;
    if (scaled < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(scaled);
}
