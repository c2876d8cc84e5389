// Where a link leads on Linux itself, told by the system: morvane-check's part of following a
// gun's by-id or by-path link (linux_files_posix.cpp), over any folder so that tests can give one
// of their own.
#pragma once

#include <string>

#include "linux_files.h"

namespace checker {

// Where link leads: a node directly in inputFolder (node: inputFolder/NAME), nothing (no such link,
// or one that leads to nothing), or anywhere else. Nothing is opened.
config::LinkTarget FollowLinkInto(const std::string& inputFolder, const std::string& link);

}  // namespace checker
