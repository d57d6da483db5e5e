/*
 * Makes the text block of a typical operation into a runnable module whose handler table is a
 * dialog binder. The block's lines are read once and go two ways: into the module as its source
 * and, when a section keyword shows that there is a layout, through the markup parser into the
 * binder's fields and labels. The binder is attached before the first line is added, because
 * AddMessage looks it up to place a message.
 */
#include "app/typical_op_run_modules.h"

#include "accounting/typical_operations.h"
#include "app/typical_op_binder.h"
#include "app/typical_operation_runs.h"
#include "core/res_text.h"
#include "script/compiler/field_markup.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/direct_execution.h"
#include "script/runtime/script_messages.h"

namespace {

TScriptModule* MakeInterpreted(const TTypicalOperation& operation) {
  std::vector<std::string> lines;
  // A block without lines is not read; it becomes an empty module of the program kind, as no
  // section keyword can be found in it.
  if (operation.LineCount > 0 && !ReadTypicalOperationLines(operation, lines)) return nullptr;
  const bool layout = TypicalOpHasLayout(lines);
  TTypicalOpInterpModule* module =
      TTypicalOpInterpModule::Make(operation, layout ? ModuleKindTextDocument : ModuleKindProgram);
  if (!module) return nullptr;
  TTypicalOpBinder* binder = CreateTypicalOpBinder(module);
  bool ok = binder != nullptr;
  if (ok) SetModuleHandlerTable(module, binder);
  for (const std::string& line : lines) ok = ok && module->AddLine(line);
  // Messages gathered while the lines were added are dropped here, before the markup is parsed, so
  // that ShowRunErrors below shows what the parse reported.
  if (ok && layout) ClearModuleMessages(module);
  if (ok && layout && !ParseTypicalOpLayout(module, *binder, lines)) {
    // The messages name the place in the ".TOP" file.
    ShowRunErrors(module);
    ok = false;
  }
  if (!ok) DisposeObject(module);
  return module;
}

}  // namespace

TTypicalOpInterpModule* TTypicalOpInterpModule::Make(const TTypicalOperation& operation, std::uint8_t kind) {
  auto* module = new (std::nothrow) TTypicalOpInterpModule;
  if (!module) return nullptr;
  if (!module->Construct(nullptr, operation.Name, kind, nullptr)) {
    DisposeObject(module);
    return nullptr;
  }
  SetModuleSourceFile(module, operation.SourceFile);
  SetModuleProgramFile(module, operation.SourceFile);
  module->FirstLine = operation.FirstLine;
  module->Title = operation.Name;
  return module;
}

void TTypicalOpInterpModule::AddMessage(TScriptMessage* message) {
  TScriptModule::AddMessage(message);
  PlaceTypicalOpMessage(dynamic_cast<TTypicalOpBinder*>(HandlerTable), FirstLine, message);
}

bool TTypicalOpInterpModule::Run() {
  ShortStr name, source;
  GetModuleName(this, name);
  GetModuleSourceFile(this, source);
  TRunLogRecord record;
  WriteRunLogStart(RunKindDocument, name, source, record);
  const bool ok = TScriptModule::Run();
  // Written whether the run answered true or false, so the start line gets its finish line either
  // way.
  WriteRunLogFinish(record);
  return ok;
}

TScriptModule* CreateTypicalOpRun(int mode, const TTypicalOperation& operation) {
  switch (mode) {
    case kTypicalOpInterpret: return MakeInterpreted(operation);
    // Compiled runs: the compiler writing the program file and its field
    // file, and the loaded program with the fields read back.
    case kTypicalOpCompile:
    case kTypicalOpLoadProgram:
    default: return nullptr;
  }
}

bool TypicalOpHasLayout(const std::vector<std::string>& lines) {
  const std::string start = LoadResString(KeywordSectionStart).Str();
  for (const std::string& line : lines)
    if (LineStartsWithTypicalOpKeyword(line, start)) return true;
  return false;
}

bool ParseTypicalOpLayout(TScriptContext* module, TTypicalOpBinder& binder, const std::vector<std::string>& lines) {
  TMarkedDocument document(module, lines);
  // A failed parse returns before anything is moved, which leaves the binder as it was.
  if (!ParseFieldMarkup(document)) return false;
  for (TFormFieldDescriptor*& field : document.Fields) {
    // The binder takes the descriptor over. The document's pointer is set to nil and its list
    // emptied, so that the document no longer refers to the field when it is destroyed on return.
    binder.Descriptors->AddItem(field);
    field = nullptr;
  }
  document.Fields.clear();
  for (const TMarkupLabel& label : document.Labels)
    binder.Labels.push_back({label.Text, label.Column, label.Line});
  return true;
}
