// Showing and closing a typical operation's dialog from its code. The
// dialog binder lives with the program's windows; it hands its two
// operations in here at start-up. A handler table that is no binder
// leaves both procedures without effect.
#pragma once

class THandlerTable;
struct TOperationFieldNode;

struct TOperationDialogHooks {
  // False when the table is no binder; otherwise accepted tells whether
  // the dialog ended confirmed.
  bool (*Show)(THandlerTable* table, const TOperationFieldNode* chain, bool& accepted) = nullptr;
  bool (*End)(THandlerTable* table, bool accepted) = nullptr;
};
extern TOperationDialogHooks OperationDialogHooks;

// The table's fields that the chain does not name, in the table's order
// (the last one first, as chains keep their names).
TOperationFieldNode* FieldsNotInChain(THandlerTable* table, const TOperationFieldNode* chain);
void ReverseOperationFieldChain(TOperationFieldNode*& chain);
