// Constant evaluation for the calculators.
#include "app/calc_evaluation.h"

#include "accounting/typed_value.h"
#include "core/res_text.h"
#include "script/compiler/constants.h"
#include "script/compiler/lexer.h"
#include "script/runtime/script_host.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"

namespace {

// Evaluates a text as a constant inside a throwaway script module and puts the shared script state
// back afterwards. EvaluateCalcValue does the work, and EvaluateCalcExpression turns its value
// into text. Failures are reported through the global message list, so a scope guard notes the
// list's size first, supplies the first newer message as the answer and finally cuts the list
// back.
constexpr uint16_t kTextNoMessage = 22071;

// Keeps the message window shut and drops the messages made meanwhile.
class TQuietMessages {
 public:
  TQuietMessages() : savedOpen_(MessageWindowHooks.Open), first_(ScriptMessages().Messages.size()) {
    MessageWindowHooks.Open = nullptr;
  }
  ~TQuietMessages() {
    MessageWindowHooks.Open = savedOpen_;
    auto& messages = ScriptMessages().Messages;
    while (messages.size() > first_) {
      // The pointer leaves the list before its object is disposed, so the list never holds a dead
      // message.
      TScriptMessage* message = messages.back();
      messages.pop_back();
      DisposeObject(message);
    }
    TScriptMessageList& list = ScriptMessages();
    // FirstNew is an index into the same list and must not point past the shortened end.
    if (list.FirstNew > int32_t(messages.size())) list.FirstNew = int32_t(messages.size());
  }
  ShortStr FirstText() const {
    const auto& messages = ScriptMessages().Messages;
    // With 3 messages beforehand, first_ is 3 and the evaluation's first message is at index 3.
    return messages.size() > first_ ? ShortStr(messages[first_]->TextView()) : LoadResString(kTextNoMessage);
  }

 private:
  bool (*savedOpen_)(bool);
  size_t first_;
};

}  // namespace

bool EvaluateCalcValue(const ShortStr& text, std::string_view moduleName, bool safeBuiltinsOnly, ValueBuffer& value,
                       ValueType& type, ShortStr& message) {
  // Declared first and so destroyed last: messages made while the module is disposed are dropped
  // too.
  TQuietMessages quiet;
  TScriptModule* module = nullptr;
  bool ok = false;
  value.Clear();
  type = TypeNone;
  // A peer's request may come while a script runs: its line and its abort
  // flag (which the evaluation's frame clears) stay.
  const auto savedLineNo = SourceLineNo;
  const bool savedAbort = ScriptAbortFlag;
  try {
    module = CreateScriptModule(nullptr, moduleName, ModuleKindCompiler, nullptr);
    if (module) {
      module->ConstantDeclaration = safeBuiltinsOnly;
      SourceLineNo = 1;
      ok = ParseConstantText(module, text, value, type) && !IsModuleStopped(module);
    }
  } catch (...) {
    ok = false;
  }
  SourceLineNo = savedLineNo;
  ScriptAbortFlag = savedAbort;
  if (!ok) message = quiet.FirstText();
  DisposeObject(module);
  return ok;
}

bool EvaluateCalcExpression(const ShortStr& text, std::string_view moduleName, bool safeBuiltinsOnly,
                            ShortStr& result) {
  ValueBuffer value;
  ValueType type = TypeNone;
  // On failure result already holds the message, because it was passed as the message argument.
  if (!EvaluateCalcValue(text, moduleName, safeBuiltinsOnly, value, type, result)) return false;
  ValueToText(value, type, result);
  return true;
}
