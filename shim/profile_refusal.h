// Why the profile loader refused a profile: one small record, filled by the loader where it
// refuses, told by the shim's debug line and by the profile checker in the same words.
#pragma once

#include <cstddef>
#include <cstdint>

enum class RefusalReason : int32_t {
    kNone = 0,
    kNoPath,      // the profile's path cannot be made from the executable's
    kNoFile,      // there is no file at the profile's path
    kNoSection,   // UseConfig names a section that the file lacks
    kMissingKey,  // a required key is not in its section
    kEmptyValue,  // a required text key is there with an empty value
    kZero,        // a number that must not be 0 reads as 0
};

constexpr size_t kRefusalKeyCapacity = 32;
constexpr size_t kRefusalValueCapacity = 48;  // the value found, cut; enough to recognise it
constexpr size_t kRefusalTextCapacity = 512;  // room for every reason with the longest names

struct ProfileRefusal {
    RefusalReason reason = RefusalReason::kNone;
    char section[256] = {};  // the section that was read, as the loader named it
    char key[kRefusalKeyCapacity] = {};
    char value[kRefusalValueCapacity] = {};
};

// The reason as one line of text without a line end, naming the section, the key and the value
// found (or the file that is missing). Nothing for kNone.
void DescribeProfileRefusal(const ProfileRefusal& refusal, const char* iniPath, char* text,
                            size_t size);
