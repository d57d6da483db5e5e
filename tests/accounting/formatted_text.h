// The program's format texts filled in, as its messages show them.
#pragma once

#include <cstdint>
#include <string>

#include "core/res_text.h"
#include "core/text_ops.h"

// The format text with that number filled with one or two arguments.
inline std::string Formatted(std::uint16_t id, const char* a, const char* b = nullptr)
{
    return (b ? FormatShort2(LoadResString(id), ShortStr(a), ShortStr(b)) : FormatShort1(LoadResString(id), ShortStr(a)))
        .Str();
}
