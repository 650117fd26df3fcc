#pragma once
// Format with the elements of a variant array, and the edit-mask formatting of the system library.
#include <string>

#include "script/value.h"

// Texts are passed whole, however long they are.
std::string ScFormat(const std::string& Fmt, const Variant& Args);
std::string ScFormatMaskText(const std::string& EditMask, const std::string& Value);
