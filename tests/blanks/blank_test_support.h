// Test helpers of the blank tests: UTF-8 to code page 1251, memory streams
// over byte strings, and a little-endian byte builder with which the tests
// write sample blank files field by field from the documented layout.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "core/global_memory_stream.h"

std::string Cp1251(const char* utf8);

// A memory stream holding the bytes, positioned at 0.
std::unique_ptr<TGlobalMemoryStream> StreamOf(std::string_view bytes);
std::unique_ptr<TGlobalMemoryStream> EmptyStream();
// Everything the stream holds.
std::string BytesOf(TGlobalMemoryStream& stream);
// One to three random changes of a valid record: bytes overwritten, the end
// cut, a 16-bit field set to an extreme, bytes inserted, removed or repeated.
std::string MutateBytes(std::string bytes, std::mt19937& random);

class Bytes {
public:
    std::string Data;

    Bytes& U8(unsigned v) { Data += static_cast<char>(v); return *this; }
    Bytes& I16(int v) { U8(v & 0xFF); return U8((v >> 8) & 0xFF); }
    Bytes& U32(std::uint32_t v) { I16(static_cast<int>(v & 0xFFFF)); return I16(static_cast<int>(v >> 16)); }
    Bytes& Raw(std::string_view s) { Data.append(s); return *this; }
    Bytes& Zeros(int n) { Data.append(static_cast<size_t>(n), '\0'); return *this; }
    // int16 length, the text, a nul.
    Bytes& Line(std::string_view s) { I16(static_cast<int>(s.size())); Raw(s); return U8(0); }
    // length byte, the text.
    Bytes& Short(std::string_view s) { U8(static_cast<unsigned>(s.size())); return Raw(s); }
    // int16 length, the text, no nul.
    Bytes& Counted(std::string_view s) { I16(static_cast<int>(s.size())); return Raw(s); }
    // 16-bit length, the text (CStr form).
    Bytes& CStr(std::string_view s) { return Counted(s); }
};
