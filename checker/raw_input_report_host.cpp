// morvane-check runs on Linux, where Raw Input, Windows' own, is not.
#include "raw_input_report.h"

#include <cstdio>

void PrintRawInputMice() {
    std::printf("devices: Raw Input mice are Windows' (MorvaneCheck.exe --devices, run on the "
                "machine with the guns, lists them)\n");
}

std::string DescribeRawInputGun(int player, const char* saved) {
    return "\"" + std::string(saved) +
           "\" is a Raw Input device name: MorvaneCheck.exe --devices, run on the machine with "
           "the guns, says whether it is present";
}
