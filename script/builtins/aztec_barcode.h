// Aztec barcode pictures through the outside library VAztecBarCode.dll of
// the program folder: loaded for the call and freed again.
#pragma once

#include <cstdint>

#include "core/short_str.h"

// The export: text and file as zero-terminated texts, the size; standard
// calling convention.
using TAztecExport = std::int32_t(__stdcall*)(const char* text, const char* file, std::int32_t size);

constexpr std::int32_t AztecLibraryMissing = -1;
constexpr std::int32_t AztecCallFaulted = -2;

// The folder the library is taken from, with its trailing "\\"; empty:
// the program's folder.
extern ShortStr AztecLibraryFolder;

// The export's answer; -1 when the library or its export is missing, -2
// when the call faults.
std::int32_t MakeAztecBarcode(const ShortStr& text, const ShortStr& file, std::int32_t size);
// The export called with a fault inside it caught: -2 then.
std::int32_t CallAztecExportGuarded(TAztecExport call, const char* text, const char* file, std::int32_t size);
