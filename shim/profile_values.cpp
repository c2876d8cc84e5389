#include "profile_values.h"

int32_t ParseProfileNumber(const char*) { return 0; }
bool ScanProfileDecimal(const char*, int32_t*) { return false; }
