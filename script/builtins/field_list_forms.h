// Argument forms of the named field lists of record list windows: a field
// added with its optional properties (144), a field's properties read into
// variables (145), a field removed or the whole list (147). The compile half
// records the written arguments in a 16-bit flag word that precedes them in
// the code.
//
// Block layouts (offsets in bytes):
//   144 list@0 field@256 flags@512 caption@514 width@770 (byte)
//       attributes@771 hint@1027 position@1283 (32-bit)
//   145 list@0 index@256 (32-bit) flags@260 variables@262, 266, 270, 274
//       (caption, width, attributes, hint)
//   147 list@0 flags@256 field@258
#pragma once

class TCodeBuffer;
class TScriptContext;

template <int Form>
bool ParseFlaggedArgs(TScriptContext* module, void* block);
template <int Form>
bool CompileFlaggedArgs(TScriptContext* compiler, TCodeBuffer* code);
template <int Form>
bool LoadFlaggedArgs(TScriptContext* run, void* block);
