// The HID report descriptor parser over any bytes, held to what it promises: an axis it finds has
// a range that the kernel could report in (minimum below maximum), one it does not find is left
// zero, and the gun's ranges built from it are never empty; no read leaves the bytes (the sanitizer).
#include "fuzz_support.h"
#include "gun_axis_range.h"
#include "hid_report_descriptor.h"

namespace {

void CheckAxis(const HidAxisRange& axis) {
    FUZZ_CHECK(axis.found == 0 || axis.found == 1);
    if (axis.found == 1) {
        FUZZ_CHECK(axis.logicalMinimum < axis.logicalMaximum);
    } else {
        FUZZ_CHECK(axis.logicalMinimum == 0 && axis.logicalMaximum == 0);
    }
}

void CheckRange(const GunAxisRange& range) {
    FUZZ_CHECK(range.minimum < range.maximum);
    // The range's ends are the ends of the Raw Input scale.
    FUZZ_CHECK(RawAbsoluteOf(range.minimum, range) == 0);
    FUZZ_CHECK(RawAbsoluteOf(range.maximum, range) == 65535);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the bytes on the heap, so that a read past the end is caught.
    const std::vector<uint8_t> descriptor(data, data + size);
    const HidPointerAxes axes = FindPointerAxes(descriptor.data(), descriptor.size());
    CheckAxis(axes.x);
    CheckAxis(axes.y);

    const GunAxisRanges ranges = GunAxisRangesOf(descriptor.data(), descriptor.size());
    CheckRange(ranges.x);
    CheckRange(ranges.y);
    FUZZ_CHECK((ranges.fromDescriptor & ~3) == 0);
    return 0;
}
