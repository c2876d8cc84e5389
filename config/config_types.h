// The platform's types and constants, and nothing else, for the configuration tool's logic. On the
// target these come from the real header; in host builds the include path supplies a stand-in
// with the same names.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>
