// The Raw Input part of the device report: Windows' (and Wine's) own; morvane-check on Linux can
// only say so.
#pragma once

#include <string>

// Prints the Raw Input mice present, or why none can be seen here.
void PrintRawInputMice();

// What is known of player's gun saved as the Raw Input device name saved: present (and how
// MorvaneConfig shows it), or missing and what to choose instead. One line, no line end.
std::string DescribeRawInputGun(int player, const char* saved);
