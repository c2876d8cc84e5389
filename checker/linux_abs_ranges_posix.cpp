/*
 * Opens the event node, asks the kernel for its ABS_X and ABS_Y ranges with EVIOCGABS, and closes
 * it before returning; nothing is read from the node itself.
 */
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "linux_abs_ranges.h"

bool ReadAbsoluteRanges(const std::string& node, AbsAxisRange& x, AbsAxisRange& y) {
    // Non-blocking: nothing is read from the node, its ranges are asked for.
    const int device = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (device < 0) return false;
    input_absinfo infoX{};
    input_absinfo infoY{};
    const bool known = ioctl(device, EVIOCGABS(ABS_X), &infoX) == 0 &&
                       ioctl(device, EVIOCGABS(ABS_Y), &infoY) == 0;
    close(device);
    // x and y are left untouched unless both ioctls succeed.
    if (!known) return false;
    x = {infoX.minimum, infoX.maximum};
    y = {infoY.minimum, infoY.maximum};
    return true;
}
