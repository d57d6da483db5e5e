// Argument forms of the script table built-ins whose compile half decides
// something the run side reads back as an inline byte: the driver chosen by
// a word when a table is opened (52), the type of a field added by its
// type word (55).
//
// Block layouts (offsets in bytes):
//   52 table name@0 index name@256 (empty when none) driver@512 (0 dBASE,
//      1 Paradox, 2 by the extension)
//   55 field name@0 type@256 width@257 decimals@258 (255: not given)
#pragma once

#include <cstdint>

class TCodeBuffer;
class TScriptContext;

constexpr std::uint16_t TextDriverDbase = 23501;
constexpr std::uint16_t TextDriverParadox = 23502;
constexpr std::uint8_t DriverByExtension = 2;
constexpr std::uint8_t FieldSizeNotGiven = 255;

bool ParseOpenTableArgs(TScriptContext* module, void* block);
bool CompileOpenTableArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadOpenTableArgs(TScriptContext* run, void* block);

bool ParseAddFieldArgs(TScriptContext* module, void* block);
bool CompileAddFieldArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadAddFieldArgs(TScriptContext* run, void* block);
