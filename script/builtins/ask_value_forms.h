// Argument forms 18 and 73 of the value-input built-ins: a prompt and
// either a default value with its limits or a list of items with the
// selected one. Form 73 differs only in its flag: Cancel answers an empty
// value instead of stopping the program.
//
// Block layout (548 bytes): prompt@0, value@256 (the default in its type's
// representation; for a list the selection as a number), type@512 (1, 2,
// 3, 4, 7, or 17 for a list), list@513 (TNameList of item texts, owned),
// maximum length@517, minimum@527, maximum@537 (numbers), empty-on-cancel@547.
//
// In the byte code: the prompt, one type byte, then for a list a 16-bit
// item count, the items and the selection; else the default and, for a
// number, its minimum and maximum, for a string its maximum length.
#pragma once

#include <cstdint>

class TCodeBuffer;
class TScriptContext;

constexpr std::uint16_t AskValueArgsSize = 548;
constexpr std::uint8_t AskValueListType = 17;
constexpr long double AskValueDefaultLength = 250;

bool ParseAskValueArgs(TScriptContext* module, void* block, bool emptyOnCancel);
bool CompileAskValueArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadAskValueArgs(TScriptContext* run, void* block, bool emptyOnCancel);
// Frees the list a block holds.
void FreeAskValueArgs(void* block);
