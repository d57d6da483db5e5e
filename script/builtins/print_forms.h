// Argument forms of the output built-in (89) and of the element count of
// an array (142).
//
// Block layouts (offsets in bytes):
//   89 output flags@0 (16-bit) log file name@2 element-list flag@258
//      value type@259 value@260
//   142 nothing read: 0@0 (32-bit)
// In the code: 89 the 16-bit flags, the file name when flag 0x04 is set,
// a byte 1 when "&" follows, then the array reference (5 bytes, left for
// the body) or the value; 142 the array reference, left for the body.
#pragma once

#include <cstdint>

class TCodeBuffer;
class TScriptContext;

// Output flags of form 89.
enum : std::uint16_t {
    PrintToLog = 0x01,
    PrintToPane = 0x02,
    PrintFileGiven = 0x04,
    PrintToDiagnostics = 0x08,
    PrintDetailed = 0x10,
};

constexpr std::uint16_t TextElementCountNotCompiled = 22314;

bool ParsePrintArgs(TScriptContext* module, void* block);
bool CompilePrintArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadPrintArgs(TScriptContext* run, void* block);
bool ParseElementCountArgs(TScriptContext* module, void* block);
bool CompileElementCountArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadElementCountArgs(TScriptContext* run, void* block);
