// Argument form of showing a typical operation's dialog (38): the fields to
// enable, by a list of names or a text of names, and whether the others are
// meant instead. The names must be fields of the handler table that the
// module or one of its parents holds.
//
// Block layout (offsets in bytes): field chain@0 (TOperationFieldNode list,
// owned, the last name first) except@4 (the negated logical).
// In the code: a byte (1 a text of names, 0 a list), then the text, or a
// 16-bit count and the names; then the logical.
#pragma once

#include <cstdint>

class TCodeBuffer;
class TFormFieldDescriptor;
class TScriptContext;
class THandlerTable;

struct TOperationFieldNode {
    TOperationFieldNode* Next = nullptr;
    TFormFieldDescriptor* Field = nullptr;  // the handler table's
};
void FreeOperationFieldChain(TOperationFieldNode*& chain);

// The handler table of the module or of its nearest parent that has one.
THandlerTable* FindHandlerTable(TScriptContext* module);

constexpr std::uint16_t TextNoOperationField = 14651;

bool ParseOperationDialogArgs(TScriptContext* module, void* block);
bool CompileOperationDialogArgs(TScriptContext* compiler, TCodeBuffer* code);
bool LoadOperationDialogArgs(TScriptContext* run, void* block);
void FreeOperationDialogArgs(void* block);
