// The font object (value type 18): its properties in declaration order and
// the value its character set takes when the object is cleared. The object
// variable base of the run time declares them through the adder it passes
// and runs the clear step after its own.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/short_str.h"
#include "script/runtime/value_types.h"

struct TFontProperty {
    std::uint16_t NameText;
    ValueType Type;
};

// Face name, size in points, bold, italic, character set.
extern const TFontProperty FontProperties[5];
constexpr std::uint16_t TextFontCharSet = 17305;
// A new or cleared font has no character set of its own.
constexpr long double FontCharSetCleared = -1;

// Declares the properties through add (name, type); false at the first
// that cannot be added.
bool DeclareFontProperties(void* object, bool (*add)(void* object, std::string_view name, ValueType type));
// Sets the character set to -1 through set (name, value) after the base
// cleared every property.
bool ClearFontObject(void* object, bool (*set)(void* object, std::string_view name, const ValueBuffer& value));
