// Argument form of the spreadsheet procedure (140): a spreadsheet function
// named by an identifier, its result variable and its parameters, shaped by
// the function's letters.
//
// Block layout (offsets in bytes, zeroed before use): function number@0
// (1 to 50) result variable@1 (or none) argument list@5 (TItemCollection
// of TSheetArgument and TSheetVariableArgument, owned; none when the
// function has no parameters).
// In the code: the function number, the result variable, then each
// parameter (after "+" a byte 1 before each optional one given, a byte 0
// where they end).
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/builtins/spreadsheet_arguments.h"
#include "script/runtime/value_types.h"

class TCodeBuffer;

// One function of the table: its name text, the result letter (0: none)
// and the parameter letters after the handle's name. Letters: b logical,
// d date, f and i numbers, o object, s string, t time, u any type; an
// upper-case letter is an output variable; "+" makes the rest optional.
struct TSpreadsheetFunction {
    std::uint16_t NameId;
    char Result;
    const char* Parameters;
};
constexpr int SpreadsheetFunctionCount = 50;
// Function 1 to 50; nullptr outside.
const TSpreadsheetFunction* SpreadsheetFunction(int number);
ValueType SheetLetterType(char letter);

constexpr std::uint16_t TextUnknownSpreadsheetFunction = 22044;
constexpr std::size_t SpreadsheetBlockSize = 9, SpreadsheetResultAt = 1, SpreadsheetArgumentsAt = 5;

bool ParseSpreadsheetArgs(TScriptContext* module, void* block);
bool CompileSpreadsheetArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadSpreadsheetArgs(TScriptContext* run, void* block);
void FreeSpreadsheetArgs(void* block);

// The procedure's body: the function the block names, run over the run's
// binding of the spreadsheet interface.
bool ProcSpreadsheet(TScriptContext* run, void* block);
