// What the shim will use from a section that its loader accepted, read from ShimState and the
// PlayerSlots as the loader left them; and the warnings for what it accepts but is probably a
// mistake. Everything goes to standard output.
#pragma once

// "accepted: [Section]" and one line per setting, in the order of a game section.
void PrintAcceptedSection();

// Warnings on the values the loader took (accepted sections only).
void PrintValueWarnings();

// Warnings on the section's key names: a key that no game section has is never read (a typo
// such as "Player1Triger"). Any section, accepted or not.
void PrintKeyNameWarnings(const char* section);
