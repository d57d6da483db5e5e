/*
 * Runs the dialog of a typical operation and moves field values between its controls, the script
 * module's variables and the archive file. ShowModal fills each active control from the archive,
 * else from the module, else with a default, waits in its own message loop, then writes the
 * controls back to both. While it waits, scripts can reach the fields by name through the
 * functions installed as hooks, and EndModal ends the wait through the global loop flag. A cancel
 * is passed on in the first byte of the module's stop block, which the loop also watches.
 */
#include "app/typical_op_binder.h"

#include <algorithm>
#include <cstring>

#include "accounting/typed_value.h"
#include "app/typical_op_archive.h"
#include "blanks/code/library_routine_call.h"
#include "core/day_number.h"
#include "core/number_text.h"
#include "script/builtins/document_operations.h"
#include "script/builtins/operation_dialog_forms.h"
#include "script/builtins/operation_dialog_procedures.h"
#include "script/compiler/field_markup.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/run_module.h"
#include "script/runtime/script_messages.h"
#include "script/runtime/script_module.h"
#include "ui/application_base.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/message_pumps.h"

// A single flag, not one per binder: ShowModal sets it once the dialog is visible and EndModal
// clears it. The wait goes on while it is true and no stop comes.
bool TypicalOpModalLoop = false;

namespace {

// Bit in a field's Flags: CheckDialogCloseField accepts the dialog when the control's field
// carries it.
constexpr std::uint16_t kCloseFieldFlag = 0x04;
constexpr std::size_t kBindingNameLimit = 31;

std::string NameOf(TFormFieldDescriptor* field) {
  ShortStr name;
  GetRunDescriptorName(field, name);
  return name.Str();
}

TWindow* ControlOf(const TVariableBinding& binding) {
  return binding.Editor ? static_cast<TWindow*>(binding.Editor) : binding.Check;
}

bool ReadBinding(const TVariableBinding& binding, ValueBuffer& value) {
  value.Clear();
  if (binding.Check) {
    std::uint16_t word = 0;
    GetCheckDataWord(binding.Check, word);
    value.SetLogical(word != 0);
    return true;
  }
  if (!binding.Editor) return false;
  if (IsStringKind(binding.Type)) {
    value.Text = binding.Editor->GetText();
    return true;
  }
  // The editor copies its data straight into the fixed Raw buffer, so a larger field is refused
  // before it could run over the end.
  if (binding.Editor->DataSize() > sizeof value.Raw) return false;
  binding.Editor->GetData(value.Raw);
  return true;
}

void WriteBinding(const TVariableBinding& binding, const ValueBuffer& value) {
  if (binding.Check) {
    SetCheckDataWord(binding.Check, value.Logical() ? 1 : 0);
  } else if (binding.Editor) {
    if (IsStringKind(binding.Type))
      binding.Editor->SetText(value.Text);
    else if (binding.Editor->DataSize() <= sizeof value.Raw)
      binding.Editor->SetData(value.Raw);
  }
}

void DefaultValue(const TVariableBinding& binding, ValueBuffer& value) {
  value.Clear();
  if (binding.Type == TypeDate) value.SetDate(Today());
  // Strings start empty, numbers, logicals and times at zero.
}

// A compiled program keeps the fields in its own variables, reached through
// the program entry of the field's name; an interpreted module by name.
TTypedValue* CompiledVariable(TScriptContext* module, const std::string& name) {
  auto* run = dynamic_cast<TRunModule*>(module);
  if (!run || !run->Program) return nullptr;
  TProgramEntry* entry = nullptr;
  return FindEntryVariable(run, name, entry);
}

bool ReadVariable(TScriptContext* module, const TVariableBinding& binding, ValueBuffer& value) {
  ValueType type = binding.Type;
  if (TTypedValue* variable = CompiledVariable(module, binding.Name)) {
    if (!TypedValueGetValue(*variable, value, type)) return false;
  } else if (!ScriptServices.AccessVariable ||
             !ScriptServices.AccessVariable(module, ShortStr(binding.Name), false, false, value, type)) {
    return false;
  }
  // The calls above can change type. A different one is refused, but two string kinds pass for
  // each other, as both travel in value.Text.
  return type == binding.Type || (IsStringKind(type) && IsStringKind(binding.Type));
}

void WriteVariable(TScriptContext* module, const TVariableBinding& binding, ValueBuffer& value) {
  ValueType type = binding.Type;
  if (TTypedValue* variable = CompiledVariable(module, binding.Name))
    TypedValueSetValue(*variable, value, type);
  else if (ScriptServices.AccessVariable)
    ScriptServices.AccessVariable(module, ShortStr(binding.Name), false, true, value, type);
}

// A field asked for the focus: what is pending goes first, so that the
// control is there to take it.
void TakeFocusRequest(TTypicalOpBinder& binder) {
  TFormFieldDescriptor* field = binder.FocusRequest;
  auto* control = field ? dynamic_cast<TWindow*>(GetDescriptorControl(field)) : nullptr;
  // Without a window yet the request stays set, and ShowModal's loop tries again on its next
  // round.
  if (!control || !control->HWnd) return;
  DrainMessages();
  SetFocus(control->HWnd);
  binder.FocusRequest = nullptr;
}

}  // namespace

int TTypicalOpBinder::FieldCount() const { return Descriptors ? Descriptors->Count : 0; }

TFormFieldDescriptor* TTypicalOpBinder::Field(int index) const {
  return index >= 0 && index < FieldCount() ? static_cast<TFormFieldDescriptor*>(Descriptors->ItemAt(index))
                                            : nullptr;
}

TFormFieldDescriptor* TTypicalOpBinder::FieldNamed(std::string_view name) const {
  for (int i = 0; i < FieldCount(); ++i)
    if (NameOf(Field(i)) == name) return Field(i);
  return nullptr;
}

// Builds the field's routine descriptor on first request and answers the same one afterwards, so
// later changes to the field do not reach it. Null for an index out of range.
TScriptRoutineDescriptor* TTypicalOpBinder::VariableOf(int index) {
  TFormFieldDescriptor* field = Field(index);
  if (!field) return nullptr;
  if (Variables.size() < std::size_t(FieldCount())) Variables.resize(std::size_t(FieldCount()));
  auto& variable = Variables[std::size_t(index)];
  if (variable) return variable.get();
  variable = std::make_unique<TScriptRoutineDescriptor>();
  variable->Name = NameOf(field);
  variable->Column = field->Column;
  variable->Line = field->Line;
  variable->Kind = field->State;
  if (field->State == kDialogNumber) {
    // A number's markup gives its width and its decimals.
    variable->Length = std::uint16_t(std::clamp(field->Width, 1, 255));
    // The pair is crossed: a field with Width 12 and Length 2 becomes Length 12 and Width 2. A
    // field Length of 0 stays 0, for no decimals, while a field Width of 0 becomes 1.
    variable->Width = std::clamp(field->Length, 0, 255);
  } else {
    variable->Length = std::uint16_t(std::clamp(field->Width, 1, 255));
    variable->Width = TScriptRoutineDescriptor::kWidthAsLength;
  }
  variable->Flags = std::uint16_t(field->Flags & (kDescriptorLeafAccount | kDescriptorPassword));
  variable->Caption = std::string(HeapStrView(field->CaptionText));
  variable->Library = std::string(HeapStrView(field->LibraryName));
  variable->Routine = std::string(HeapStrView(field->RoutineName));
  variable->RunContext = Module;
  return variable.get();
}

// Answers true when the dialog was shown and ended without a stop. The chain names the fields the
// user may edit, its first one taking the focus; a null chain enables each active field. False
// comes back at once when the module's owner is no dialog or its window cannot be created.
bool TTypicalOpBinder::ShowModal(const TOperationFieldNode* chain) {
  auto* dialog = Module ? dynamic_cast<TDialog*>(GetRunOwner(Module)) : nullptr;
  if (!dialog) return false;
  if (!dialog->HWnd) {
    // The controls appear once they hold their values.
    for (const TVariableBinding& binding : Bindings)
      if (TWindow* control = ControlOf(binding)) control->Style &= ~DWORD(WS_VISIBLE);
    if (!dialog->CreateHandle()) return false;
  }
  std::unique_ptr<TTypicalOpArchive> archive = TipOpArchiveOpen(Module);
  HWND focus = nullptr;
  for (const TVariableBinding& binding : Bindings) {
    TWindow* control = ControlOf(binding);
    if (!binding.Active() || !control) continue;
    ValueBuffer value;
    if (!(archive && TipOpArchiveLoad(*archive, binding.Name, value, binding.Type)) &&
        !ReadVariable(Module, binding, value))
      DefaultValue(binding, value);
    WriteBinding(binding, value);
    // The control can already have the focus from the creation of the window; selecting the new
    // text lets the first key typed replace it. Fields that take Enter as text are left alone.
    if (binding.Editor && binding.Editor->HWnd && !(binding.Editor->Style & ES_WANTRETURN) &&
        GetFocus() == binding.Editor->HWnd)
      SendMessageA(binding.Editor->HWnd, EM_SETSEL, 0, -1);
    bool enabled = chain == nullptr;
    for (const TOperationFieldNode* node = chain; node; node = node->Next)
      if (NameOf(node->Field) == binding.Name) enabled = true;
    dialog->EnableControl(control, enabled);
    if (chain && chain->Field && NameOf(chain->Field) == binding.Name) focus = control->HWnd;
    if (control->HWnd) ShowWindow(control->HWnd, SW_SHOWNA);
  }
  std::uint8_t* stop = GetStopBlock(Module);
  // EndModal sets byte 0 on a cancel; a stop set there from elsewhere ends the wait as well.
  const auto stopped = [stop] { return stop != nullptr && stop[0] != 0; };
  ShowWindow(dialog->HWnd, SW_SHOW);
  SetActiveWindow(dialog->HWnd);
  // If the window does not show, the loop is skipped and the answer is false, with no window
  // disabled.
  const bool activated = IsWindowVisible(dialog->HWnd) != FALSE;
  if (focus) SetFocus(focus);
  TypicalOpModalLoop = activated;
  HWND main = MainWindowHandle();
  HWND parent = GetParent(dialog->HWnd);
  if (activated) {
    if (parent && parent != main) EnableWindow(parent, FALSE);
    if (main) EnableWindow(main, FALSE);
    if (TypicalOperationDialogShownHook) TypicalOperationDialogShownHook(*dialog);
  }
  HWND window = dialog->HWnd;
  while (TypicalOpModalLoop && !stopped()) {
    // The peek for WM_QUIT leaves it in the queue, so that the message loop outside still gets it.
    MSG pending{};
    // The program ending or the window gone ends the wait as a cancel.
    if (!IsWindow(window) || PeekMessageA(&pending, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) {
      EndModal(false);
      break;
    }
    // Messages already seen by a peek do not wake the wait, so the queue is checked first. The
    // wait lasts 10 ms at most, so a stop that brings no message is not slept through here.
    if (!PeekMessageA(&pending, nullptr, 0, 0, PM_NOREMOVE))
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    PumpOneMessage();
    if (FocusRequest) TakeFocusRequest(*this);
  }
  if (parent && parent != main) EnableWindow(parent, TRUE);
  const bool accepted = activated && !stopped();
  // The fields are read back whichever way the wait ended. A binding that cannot be read leaves
  // its variable and its archive entry as they were.
  for (const TVariableBinding& binding : Bindings) {
    ValueBuffer value;
    if (!binding.Active() || !ReadBinding(binding, value)) continue;
    WriteVariable(Module, binding, value);
    if (archive) TipOpArchiveStore(*archive, binding.Name, value, binding.Type);
  }
  return accepted;
}

void TTypicalOpBinder::EndModal(bool accepted) {
  // A cancel leaves its mark in the stop byte, from which ShowModal works out its answer.
  // Accepting does not clear the byte, so a stop already set still gives false.
  if (!accepted)
    if (std::uint8_t* stop = GetStopBlock(Module)) stop[0] = 1;
  TypicalOpModalLoop = false;
}

// Wraps a lone control in a temporary binding so that ReadBinding can read it. A check box turns
// type into TypeLogical; an editor is read in the type passed in and refused for TypeNone.
bool FormControlValue(TRootObject* control, ValueBuffer& value, ValueType& type) {
  // The control answers as the dialog's bindings read it, in the field's
  // type.
  TVariableBinding binding;
  binding.Type = type;
  binding.Editor = dynamic_cast<TInputField*>(control);
  binding.Check = binding.Editor ? nullptr : dynamic_cast<TCheckBoxControl*>(control);
  if (binding.Check) type = TypeLogical;
  return type != TypeNone && ReadBinding(binding, value);
}

void (*TypicalOperationDialogShownHook)(TDialog& dialog) = nullptr;

TTypicalOpBinder* CreateTypicalOpBinder(TScriptContext* module) {
  auto* binder = new (std::nothrow) TTypicalOpBinder;
  if (!binder) return nullptr;
  binder->Kind = kTypicalOpBinderKind;
  binder->Module = module;
  binder->Descriptors = new (std::nothrow) TItemCollection(5, 5);
  if (!binder->Descriptors) DisposeObject(binder);
  return binder;
}

TTypicalOpBinder* FindTypicalOpBinder(TScriptContext* run) {
  return dynamic_cast<TTypicalOpBinder*>(FindHandlerTable(run));
}

namespace {

TFormFieldDescriptor* FieldOfRun(TScriptContext* run, std::string_view name) {
  TTypicalOpBinder* binder = FindTypicalOpBinder(run);
  return binder ? binder->FieldNamed(name) : nullptr;
}

}  // namespace

bool GetDialogFieldText(TScriptContext* run, std::string_view name, ShortStr& text) {
  TFormFieldDescriptor* field = FieldOfRun(run, name);
  TRootObject* control = field ? GetDescriptorControl(field) : nullptr;
  if (auto* input = dynamic_cast<TInputField*>(control)) {
    text = input->GetText();
    // Digit grouping is for the eye only.
    if (field->ValueKind == TypeNumber) StripGroupChars(text);
    return true;
  }
  if (auto* box = dynamic_cast<TCheckBoxControl*>(control)) {
    std::uint16_t word = 0;
    GetCheckDataWord(box, word);
    LogicalText(word != 0, text);
    return true;
  }
  return false;
}

bool SetDialogFieldValue(TScriptContext* run, std::string_view name, const ValueBuffer& value, ValueType type) {
  TFormFieldDescriptor* field = FieldOfRun(run, name);
  TRootObject* control = field ? GetDescriptorControl(field) : nullptr;
  if (auto* input = dynamic_cast<TInputField*>(control)) {
    ShortStr text;
    if (IsStringKind(type))
      text = value.Text;
    else
      ValueToText(value, type, text);
    input->SetText(text);
    return true;
  }
  // A check box takes a logical and nothing else; other types are refused rather than converted.
  if (auto* box = dynamic_cast<TCheckBoxControl*>(control); box && type == TypeLogical) {
    SetCheckDataWord(box, value.Logical() ? 1 : 0);
    return true;
  }
  return false;
}

bool GetDialogFieldEnabled(TScriptContext* run, std::string_view name, ShortStr& text) {
  TFormFieldDescriptor* field = FieldOfRun(run, name);
  auto* control = field ? dynamic_cast<TWindow*>(GetDescriptorControl(field)) : nullptr;
  if (!control) return false;
  // Before the window exists, the style bit holds the state it will be created with.
  LogicalText(control->HWnd ? IsWindowEnabled(control->HWnd) != FALSE : !(control->Style & WS_DISABLED), text);
  return true;
}

bool SetDialogFieldEnabled(TScriptContext* run, std::string_view name, const ValueBuffer& value, ValueType type) {
  TFormFieldDescriptor* field = type == TypeLogical ? FieldOfRun(run, name) : nullptr;
  auto* control = field ? dynamic_cast<TWindow*>(GetDescriptorControl(field)) : nullptr;
  auto* dialog = control ? dynamic_cast<TDialog*>(control->Parent) : nullptr;
  if (!dialog) return false;
  dialog->EnableControl(control, value.Logical());
  return true;
}

bool RequestDialogFieldFocus(TScriptContext* run, std::string_view name) {
  TTypicalOpBinder* binder = FindTypicalOpBinder(run);
  TFormFieldDescriptor* field = binder ? binder->FieldNamed(name) : nullptr;
  if (!field) return false;
  // Only noted here; ShowModal's loop moves the focus after pumping a message. A second request
  // before that replaces the first.
  binder->FocusRequest = field;
  return true;
}

// Finds the field whose control this is and calls its library routine with the field's texts. True
// tells that a field matched, not how the routine ended.
bool RunDialogFieldHandler(TScriptContext* module, TWindow* control) {
  auto* binder = dynamic_cast<TTypicalOpBinder*>(GetModuleHandlerTable(module));
  if (!binder || !control) return false;
  for (int i = 0; i < binder->FieldCount(); ++i) {
    TFormFieldDescriptor* field = binder->Field(i);
    if (GetDescriptorControl(field) != control) continue;
    CallLibraryFunctionArgs(module, std::string(), NameOf(field), std::string(HeapStrView(field->CaptionText)),
                            std::string(HeapStrView(field->LibraryName)), std::string(HeapStrView(field->RoutineName)),
                            binder->VariableOf(i) ? binder->VariableOf(i)->Handler : nullptr);
    return true;
  }
  return false;
}

void CheckDialogCloseField(TScriptContext* module, HWND window) {
  auto* binder = dynamic_cast<TTypicalOpBinder*>(GetModuleHandlerTable(module));
  // A null window has to be refused, since controls without a window have a null HWnd and would
  // match it.
  if (!binder || !window) return;
  for (int i = 0; i < binder->FieldCount(); ++i) {
    TFormFieldDescriptor* field = binder->Field(i);
    auto* control = dynamic_cast<TWindow*>(GetDescriptorControl(field));
    if (!control || control->HWnd != window) continue;
    if (field->Flags & kCloseFieldFlag) binder->EndModal(true);
    return;
  }
}

void PlaceTypicalOpMessage(TTypicalOpBinder* binder, std::int32_t firstLine, TScriptMessage* message) {
  if (!message) return;
  if (message->Line == 0 && message->Text) {
    if (char* semicolon = std::strchr(message->Text, ';')) {
      *semicolon = '\0';
      const std::string name(semicolon + 1);
      TFormFieldDescriptor* field = binder && !name.empty() ? binder->FieldNamed(name) : nullptr;
      if (field) {
        message->Line = field->Line + field->FirstLine;
        // One for the grid's first column, one for the line mark the
        // reader sets; controls of styles 4 to 7 sit one more column in.
        message->Column = field->Column + 2 + (field->State >= 4 && field->State <= 7 ? 1 : 0);
      }
    }
  }
  message->Line += firstLine;
}

// Puts this dialog behind the general hooks, so it has to run before a script shows such a dialog
// or asks for its fields. Show declines a table of another class with false and leaves accepted
// alone.
void InstallTypicalOpDialogProcedures() {
  OperationDialogHooks.Show = [](THandlerTable* table, const TOperationFieldNode* chain, bool& accepted) {
    auto* binder = dynamic_cast<TTypicalOpBinder*>(table);
    if (!binder) return false;
    accepted = binder->ShowModal(chain);
    return true;
  };
  // Field built-ins that find no document field reach the dialog's.
  DialogFieldOperations.GetText = [](TScriptContext* run, const ShortStr& name, ShortStr& text) {
    return GetDialogFieldText(run, name.View(), text);
  };
  DialogFieldOperations.SetValue = [](TScriptContext* run, const ShortStr& name, const ValueBuffer& value,
                                      ValueType type) { return SetDialogFieldValue(run, name.View(), value, type); };
  DialogFieldOperations.GetEnabled = [](TScriptContext* run, const ShortStr& name, bool& enabled) {
    // GetDialogFieldEnabled answers in words, so the word for true is fetched and compared instead
    // of being fixed here.
    ShortStr word, yes;
    LogicalText(true, yes);
    if (!GetDialogFieldEnabled(run, name.View(), word)) return false;
    enabled = word.View() == yes.View();
    return true;
  };
  DialogFieldOperations.SetEnabled = [](TScriptContext* run, const ShortStr& name, bool enabled) {
    ValueBuffer value;
    value.SetLogical(enabled);
    return SetDialogFieldEnabled(run, name.View(), value, TypeLogical);
  };
  DialogFieldOperations.RequestFocus = [](TScriptContext* run, const ShortStr& name) {
    return RequestDialogFieldFocus(run, name.View());
  };
  // The answer tells whether the table belonged to this kind of dialog, not whether the dialog was
  // accepted.
  OperationDialogHooks.End = [](THandlerTable* table, bool accepted) {
    auto* binder = dynamic_cast<TTypicalOpBinder*>(table);
    if (binder) binder->EndModal(accepted);
    return binder != nullptr;
  };
}
