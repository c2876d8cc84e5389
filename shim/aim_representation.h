// How the game stores its aim values, as the profile's DataType names it.
#pragma once

enum class Representation { Float, Int32, Double, Byte, Short };

// "float", "int", "long", "double" and "byte", case counting; any other text is Short.
Representation RepresentationOf(const char* dataType);
