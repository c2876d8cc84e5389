#include "debug_line.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform.h"
#include "profile_refusal.h"
#include "shim_state.h"

namespace {

// A debug line: the prefix, a reason with its names and values, and a path.
constexpr size_t kDebugLineCapacity = 32 + kRefusalTextCapacity + kPathCapacity;

}  // namespace

// The shim's name in front, so that the line can be picked out of a game's own output.
void SendDebugLine(const char* format, ...) {
    char line[kDebugLineCapacity];
    int length = std::snprintf(line, sizeof line, "Morvane: ");
    va_list args;
    va_start(args, format);
    std::vsnprintf(line + length, sizeof line - length - 1, format, args);
    va_end(args);
    std::strcat(line, "\n");
    platform::OutputDebugStringA(line);
}
