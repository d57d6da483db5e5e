// Argument forms of dialog and period built-ins whose optional parts the
// compile half records in the code: the text editor's optional arguments
// as one byte of bits (155), the open-file dialog's optional parts (33),
// the period item chosen by a keyword (133), the value type of a named
// variable (70) and the folder dialog's optional texts (86).
//
// Block layouts (offsets in bytes):
//   155 title@0 prompt@256 options@512 text lines@768 width@772 height@776
//       maximum length@780 (32-bit, 0 when not given)
//   33  file name@0 title@256 filter name@512 filter pattern@768
//   133 period item@0 (1 working, 2 first, 3 last day)
//   70  value type@0 (0 when the variable does not exist)
//   86  title@0 initial folder@256 (empty when left out); in the code a
//       byte with the number of texts given (0 to 2), then the texts
#pragma once

#include <cstdint>

class TArgumentSource;
class TBlock;
class TCodeBuffer;
class TScriptContext;

bool ParseEditTextArgs(TScriptContext* module, void* block);
bool CompileEditTextArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadEditTextArgs(TScriptContext* run, void* block);

bool FillOpenFileForm(TArgumentSource& source, const TBlock& block);
bool FillPeriodItemForm(TArgumentSource& source, const TBlock& block);

bool ParseValueTypeArgs(TScriptContext* module, void* block);
bool CompileValueTypeArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadValueTypeArgs(TScriptContext* run, void* block);

bool ParseFolderDialogArgs(TScriptContext* module, void* block);
bool CompileFolderDialogArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadFolderDialogArgs(TScriptContext* run, void* block);
