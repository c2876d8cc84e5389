/*
 * Turns a profile's DataType text into the aim value's representation, matching exact text in
 * order and taking any unmatched text as Short.
 */
#include "aim_representation.h"

#include <cstring>

Representation RepresentationOf(const char* dataType) {
    if (std::strcmp(dataType, "float") == 0) return Representation::Float;
    if (std::strcmp(dataType, "int") == 0) return Representation::Int32;
    if (std::strcmp(dataType, "long") == 0) return Representation::Int32;
    if (std::strcmp(dataType, "double") == 0) return Representation::Double;
    if (std::strcmp(dataType, "byte") == 0) return Representation::Byte;
    // Anything unmatched ends here, including "short" and differently cased names such as "Float",
    // since strcmp compares case and all.
    return Representation::Short;
}
