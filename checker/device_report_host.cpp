// morvane-check runs where the guns are not: Raw Input is Windows' own.
#include "device_report.h"

const char* WhyNoDevices() {
    return "cannot see devices (Raw Input mice are Windows'); MorvaneCheck.exe --devices, run "
           "on the machine with the guns, says whether each player's gun is present";
}

void PrintDeviceReport(const char*) {}
