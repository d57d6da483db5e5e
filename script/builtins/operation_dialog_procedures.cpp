/*
 * Shows and closes a typical operation's dialog through installed hooks. Showing takes the field
 * chain out of the argument block, swaps it for the remaining fields if the flag asks for that,
 * puts it in order and passes it to the hook. The outcome goes into the run's stop block. Without
 * a table or hook both procedures still answer true.
 */
#include "script/builtins/operation_dialog_procedures.h"

#include <new>

#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/operation_dialog_forms.h"
#include "script/compiler/lexer.h"
#include "script/runtime/run_context.h"

TOperationDialogHooks OperationDialogHooks;

namespace {

constexpr int kModalMarkerByte = 1;

}  // namespace

// Gives new nodes, last field first: a table of A, B, C with B named yields C, A.
TOperationFieldNode* FieldsNotInChain(THandlerTable* table, const TOperationFieldNode* chain) {
  TOperationFieldNode* others = nullptr;
  for (std::int32_t i = 0; table && table->Descriptors && i < table->Descriptors->Count; ++i) {
    auto* field = static_cast<TFormFieldDescriptor*>(table->Descriptors->ItemAt(i));
    bool named = false;
    for (const TOperationFieldNode* node = chain; node && !named; node = node->Next) named = node->Field == field;
    if (named) continue;
    auto* node = new (std::nothrow) TOperationFieldNode;
    if (!node) break;
    node->Field = field;
    node->Next = others;
    others = node;
  }
  return others;
}

void ReverseOperationFieldChain(TOperationFieldNode*& chain) {
  TOperationFieldNode* reversed = nullptr;
  while (chain) {
    TOperationFieldNode* next = chain->Next;
    chain->Next = reversed;
    reversed = chain;
    chain = next;
  }
  chain = reversed;
}

LV_PROCEDURE(ProcShowOperationDialog) {
  const TBlock b(block, 5);
  auto* chain = static_cast<TOperationFieldNode*>(b.Pointer(0));
  // Ownership moves here; a pointer left in the block would be freed twice.
  b.PutPointer(0, nullptr);
  THandlerTable* table = FindHandlerTable(run);
  if (chain && b.Byte(4) != 0) {
    TOperationFieldNode* others = FieldsNotInChain(table, chain);
    FreeOperationFieldChain(chain);
    chain = others;
  }
  ReverseOperationFieldChain(chain);
  std::uint8_t* stop = GetStopBlock(run);
  if (table && stop && OperationDialogHooks.Show) {
    // The earlier marker is put back afterwards, so a nested dialog keeps the outer one's mark.
    const std::uint8_t marker = stop[kModalMarkerByte];
    stop[kModalMarkerByte] = 1;
    TLexerState lexer;
    SaveLexerState(lexer);
    bool accepted = false;
    // Accepted stores 0, otherwise 1; if Show fails, stop[0] stays unchanged.
    if (OperationDialogHooks.Show(table, chain, accepted)) stop[0] = accepted ? 0 : 1;
    RestoreLexerState(lexer);
    stop[kModalMarkerByte] = marker;
  }
  FreeOperationFieldChain(chain);
  return true;
}

LV_PROCEDURE(ProcCloseOperationDialog) {
  const TBlock b(block, 1);
  if (THandlerTable* table = FindHandlerTable(run); table && OperationDialogHooks.End)
    OperationDialogHooks.End(table, b.Byte(0) != 0);
  return true;
}
