#include "linux_abs_ranges.h"

// Under Wine a device's ioctls are out of reach: its ranges are known only to morvane-check.
bool ReadAbsoluteRanges(const std::string&, AbsAxisRange&, AbsAxisRange&) { return false; }
