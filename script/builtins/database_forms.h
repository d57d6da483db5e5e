// Argument forms of the script table and database server built-ins whose
// compile half decides something the run side reads back as an inline
// byte: the driver chosen by a word (52, 61), the type of a field added by
// its type word (55), the optional server prefix (61, 94, 95, 96).
//
// Block layouts (offsets in bytes):
//   52 table name@0 index name@256 (empty when none) driver@512 (0 dBASE,
//      1 Paradox, 2 by the extension)
//   55 field name@0 type@256 width@257 decimals@258 (255: not given)
//   61, 94, 95, 96 (the server built-ins): data folder@0 user name@256
//      (empty: the server's defaults), then
//      61 SQL text@512 (heap, owned) table@516 driver@772
//      94 table@512 text@768 (heap, owned, or none)
//      95, 96 lock name@512 number@768 logical variable@772 (95: string
//      variable@776 or none)
#pragma once

#include <cstdint>

class TArgumentSource;
class TBlock;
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

bool FillServerSqlForm(TArgumentSource& source, const TBlock& block);
bool FillServerTextForm(TArgumentSource& source, const TBlock& block);
bool FillServerLockForm(TArgumentSource& source, const TBlock& block);
bool FillServerUnlockForm(TArgumentSource& source, const TBlock& block);

// The work tables' forms: a file name or the module's (19), a field with
// its template, width and decimals (42), a list of names (43).
//   19 file name@0
//   42 field name@0 template@256 type@512 width@513 decimals@523 (numbers)
//   43 names@0 (TNameList, owned; at most 255)
bool FillWorkTableFileForm(TArgumentSource& source, const TBlock& block);
bool FillWorkTableFieldForm(TArgumentSource& source, const TBlock& block);
bool ParseNameListArgs(TScriptContext* module, void* block);
bool CompileNameListArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadNameListArgs(TScriptContext* run, void* block);
void FreeNameListArgs(void* block);
