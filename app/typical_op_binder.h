// The dialog binder of a typical operation: the handler table of its run
// module. It holds the dialog's fields (as the layout declares them), the
// layout's fixed texts and the bindings between script variables and the
// dialog's controls, runs the dialog as a modal loop inside the script's
// run and gives scripts access to the fields.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/short_str.h"
#include "core/value_buffer.h"
#include "script/compiler/field_markup.h"
#include "script/runtime/routine_descriptor.h"
#include "script/runtime/run_context.h"

class TCheckBoxControl;
class TInputField;
class TScriptContext;
class TScriptMessage;
class TWindow;
struct TOperationFieldNode;

// A piece of fixed text of the dialog layout, as the markup scan finds it
// and the field file keeps it.
using TDialogLabel = TMarkupLabel;

// A script variable and the control that shows it; active while its width
// is not 0.
struct TVariableBinding {
  std::string Name;  // at most 31 characters
  std::uint16_t Width = 0;
  ValueType Type = TypeNone;
  TCheckBoxControl* Check = nullptr;
  TInputField* Editor = nullptr;
  bool Active() const { return Width != 0; }
};

// The value a form field's control holds (the field's owner asked for its
// value): an input field's in the type asked, a check box's as a logical;
// false for any other object or no type.
bool FormControlValue(TRootObject* control, ValueBuffer& value, ValueType& type);

inline constexpr std::int32_t kTypicalOpBinderKind = 1;

class TTypicalOpBinder : public THandlerTable {
 public:
  std::vector<TDialogLabel> Labels;
  std::vector<TVariableBinding> Bindings;
  // What the control factory reads of each field, parallel to Descriptors.
  std::vector<std::unique_ptr<TScriptRoutineDescriptor>> Variables;
  TFormFieldDescriptor* FocusRequest = nullptr;

  int FieldCount() const;
  TFormFieldDescriptor* Field(int index) const;
  // The factory's view of a field, made at the first call.
  TScriptRoutineDescriptor* VariableOf(int index);
  // The first field of that exact name, or nil.
  TFormFieldDescriptor* FieldNamed(std::string_view name) const;

  // True when the dialog was shown and ended accepted. chain: the fields
  // to enable (nil: every field), the first one takes the focus.
  bool ShowModal(const TOperationFieldNode* chain);
  // Ends the wait; not accepted stops the operation's code.
  void EndModal(bool accepted);
};

TTypicalOpBinder* CreateTypicalOpBinder(TScriptContext* module);

class TDialog;
// Told when a binder's dialog is up and its modal loop begins (tests drive
// the dialog from it).
extern void (*TypicalOperationDialogShownHook)(TDialog& dialog);

// Keeps the binder's modal loop running; shared by all binders: a nested
// run clears it, and a nested second-kind operation restores it after.
extern bool TypicalOpModalLoop;

// The handler table of the run or of its nearest parent that has one, when
// that table is a binder; else nil.
TTypicalOpBinder* FindTypicalOpBinder(TScriptContext* run);

// Field access of scripts; the first field of the exact name answers.
bool GetDialogFieldText(TScriptContext* run, std::string_view name, ShortStr& text);
bool SetDialogFieldValue(TScriptContext* run, std::string_view name, const ValueBuffer& value, ValueType type);
bool GetDialogFieldEnabled(TScriptContext* run, std::string_view name, ShortStr& text);
bool SetDialogFieldEnabled(TScriptContext* run, std::string_view name, const ValueBuffer& value, ValueType type);
bool RequestDialogFieldFocus(TScriptContext* run, std::string_view name);

// The dialog's notifications: the handler of the field whose control it
// is (true when there is such a field); the end of the dialog when the
// field of that window carries the close flag.
bool RunDialogFieldHandler(TScriptContext* module, TWindow* control);
void CheckDialogCloseField(TScriptContext* module, HWND window);

// A message of an operation's module: one without a line that names a
// field after ";" takes the field's place; then the operation's header line
// is added so that lines count in the ".TOP" file.
void PlaceTypicalOpMessage(TTypicalOpBinder* binder, std::int32_t firstLine, TScriptMessage* message);

// Lets the dialog procedures of scripts reach the binders.
void InstallTypicalOpDialogProcedures();
