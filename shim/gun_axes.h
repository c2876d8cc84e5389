// Which axes of a gun's absolute report hold a position. A Raw Input report holds both; a frame of
// a Linux input device may hold one only (the kernel sends the axes that changed, and an axis not
// yet reported since the device was opened has no position), and the other stays where the aim is.
#pragma once

#include <cstdint>

constexpr int32_t kGunAxisX = 1;
constexpr int32_t kGunAxisY = 2;
constexpr int32_t kGunBothAxes = kGunAxisX | kGunAxisY;
