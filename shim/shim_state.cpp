/*
 * Defines the three shared records declared in the header; constinit makes compilation fail if any
 * of their initial values is not a constant.
 */
#include "shim_state.h"

constinit ShimState shimState;
constinit PlayerSlot playerSlots[2];
constinit RealLibrary realLibrary;
