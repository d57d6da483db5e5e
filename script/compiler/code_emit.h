// Little-endian appends to the byte vectors in which the compiler builds
// statements and expressions (layout: script/runtime/byte_code.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

using CodeBytes = std::vector<std::uint8_t>;

inline void PutByte(CodeBytes& code, std::uint8_t value) { code.push_back(value); }
inline void PutU16(CodeBytes& code, std::uint16_t value)
{
    code.push_back(std::uint8_t(value));
    code.push_back(std::uint8_t(value >> 8));
}
inline void PutU32(CodeBytes& code, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        code.push_back(std::uint8_t(value >> (8 * i)));
}
inline void PutBytes(CodeBytes& code, const CodeBytes& more) { code.insert(code.end(), more.begin(), more.end()); }
inline void PutRaw(CodeBytes& code, const void* bytes, std::size_t count)
{
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    code.insert(code.end(), p, p + count);
}
// A length byte and at most 255 characters.
inline void PutCountedText(CodeBytes& code, std::string_view text)
{
    if (text.size() > 255)
        text = text.substr(0, 255);
    code.push_back(std::uint8_t(text.size()));
    code.insert(code.end(), text.begin(), text.end());
}
// A CallHead: kind, number, result type, argument count.
inline void PutCallHead(CodeBytes& code, std::uint8_t kind, std::uint16_t number, std::uint8_t type,
                        std::uint16_t count)
{
    PutByte(code, kind);
    PutU16(code, number);
    PutByte(code, type);
    PutU16(code, count);
}
