// The checker's verdicts: the shim's own profile loader run over the file, on the section that
// UseConfig names (as the shim does at start-up) and, when asked, on every game section.
#pragma once

// Prints the verdict on the section in force ("accepted: ..." with what the shim will use, or
// "refused: " and the shim's reason) and the warnings; with all, every game section's too.
// Returns 0 when the section in force is accepted, 1 when it is refused.
int CheckProfile(const char* iniPath, bool all);
