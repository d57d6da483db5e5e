/*
 * Builds the input dialog of a typical operation from its module's binder and tells the waiting
 * script how the dialog ended. Create sizes the window from the work area and the lowest line
 * used, then BuildFromForm makes labels and controls and refills the binder's Bindings. OnCommand
 * sends clicks to the form's fields first and then to OK, Cancel and Help. CanClose ends the modal
 * loop through the globals TypicalOpModalLoop and TypicalDialogAccepted, while the window itself
 * stays until the run sets Closing.
 */
#include "app/typical_operation_dialog.h"

#include <algorithm>
#include <cstdlib>

#include "app/help_system.h"
#include "app/typical_op_binder.h"
#include "script/runtime/routine_descriptor.h"
#include "script/runtime/script_module.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"

bool TypicalDialogAccepted = false;
int (*TypicalDialogWorkAreaHeight)() = nullptr;

namespace {

constexpr int kDefaultVisibleRows = 19;
constexpr int kFewestVisibleRows = 3;
constexpr int kWorkAreaReserveRows = 5;

int WorkAreaHeight() {
  if (TypicalDialogWorkAreaHeight) return TypicalDialogWorkAreaHeight();
  RECT area{};
  // A failed query gives 0, which TypicalDialogVisibleRows answers with its default.
  return SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0) ? int(area.bottom - area.top) : 0;
}

bool IsAutoCheckBox(HWND window) {
  // The low four bits of a button's style hold its type; the mask removes the other style flags
  // before the comparison.
  return window && (GetWindowLongA(window, GWL_STYLE) & 0x0F) == BS_AUTOCHECKBOX;
}

}  // namespace

int TypicalDialogRowHeight(TWindowBase* parent) {
  // The row height is known only to a dialog object, so one is made just to be measured and
  // disposed at once.
  auto* probe = new (std::nothrow) TDialog(parent, kBuiltDialogTemplate, 1, 1, "", bkNone);
  if (!probe) return 0;
  const int height = probe->LinePitch() + probe->LineGap;
  DisposeObject(probe);
  return height;
}

int TypicalDialogVisibleRows(int workAreaHeight, int rowHeight) {
  if (workAreaHeight <= 0 || rowHeight <= 0) return kDefaultVisibleRows;
  // With rows 20 high, a work area of 1040 gives 52 - 5 = 47 rows, one of 400 gives 15, and one of
  // 100 gives 0, raised to 3.
  const int rows = workAreaHeight / rowHeight - kWorkAreaReserveRows;
  return rows < kDefaultVisibleRows ? std::max(rows, kFewestVisibleRows) : rows;
}

TTypicalOperationDialog* TTypicalOperationDialog::Create(TWindowBase* parent, const std::string& helpText,
                                                         const std::string& sourcePath, TScriptContext* module) {
  auto* binder = module ? dynamic_cast<TTypicalOpBinder*>(GetModuleHandlerTable(module)) : nullptr;
  if (!binder) return nullptr;
  const int visible = TypicalDialogVisibleRows(WorkAreaHeight(), TypicalDialogRowHeight(parent));
  bool scrolling = false;
  for (const TDialogLabel& label : binder->Labels) scrolling = scrolling || label.Line > visible;
  for (int i = 0; i < binder->FieldCount(); ++i) scrolling = scrolling || binder->Field(i)->Line > visible;
  ShortStr title;
  GetModuleName(module, title);
  const int lines = scrolling ? visible + 3 : 5;
  auto* dialog = TDialog::CreateBuilt<TTypicalOperationDialog>(parent, 30, lines, title.Str().c_str(), bkBottom,
                                                               visible, scrolling);
  if (!dialog) return nullptr;
  // Must be set before BuildFromForm, which finds the binder through Module and decides on the
  // Help button by HelpText.
  dialog->Module = module;
  dialog->SourcePath = sourcePath;
  dialog->HelpText = helpText;
  if (!dialog->BuildFromForm()) {
    DisposeObject(dialog);
    return nullptr;
  }
  return dialog;
}

bool TTypicalOperationDialog::BuildFromForm() {
  auto* binder = dynamic_cast<TTypicalOpBinder*>(GetModuleHandlerTable(Module));
  if (!binder) return false;
  for (const TDialogLabel& label : binder->Labels) {
    if (label.Text.empty()) continue;
    TTextLabel* control = TTextLabel::Create(this, label.Text.c_str(), label.Column, label.Line);
    if (!control) return false;
    if (!(Scrolling ? PlaceControl(control, label.Column, false, false, label.Line) : AddControl(control, nullptr)))
      return false;
  }
  // The old entries point to the controls of an earlier dialog.
  binder->Bindings.clear();
  for (int i = 0; i < binder->FieldCount(); ++i) {
    TFormFieldDescriptor* field = binder->Field(i);
    TScriptRoutineDescriptor* variable = binder->VariableOf(i);
    TWindow* control = variable && ScriptDialogControlFactory ? ScriptDialogControlFactory(this, variable, true)
                                                              : nullptr;
    if (!control) return false;
    BindDescriptorControl(field, control);
    const bool button = variable->Kind == kDialogButton;
    TVariableBinding binding;
    binding.Name = variable->Name.substr(0, 31);
    binding.Type = field->ValueKind;
    binding.Editor = dynamic_cast<TInputField*>(control);
    binding.Check = binding.Editor ? nullptr : dynamic_cast<TCheckBoxControl*>(control);
    // A width of 0 means an inactive binding, so an input field whose length is 0 still gets 1.
    // Push buttons keep 0, yet they get an entry too, which keeps Bindings parallel to the fields.
    binding.Width = binding.Editor ? std::uint16_t(std::max(binding.Editor->MaxLen(), std::uint8_t(1)))
                    : binding.Check ? 2
                                    : 0;
    binder->Bindings.push_back(binding);
    bool placed = false;
    // A scrolling form places its buttons on their own line and column like other controls; a
    // fixed one moves push buttons to the button bar.
    if (Scrolling)
      placed = PlaceControl(control, field->Column, button, !button && !binding.Check, field->Line);
    else if (auto* push = button ? dynamic_cast<TDialogButton*>(control) : nullptr)
      placed = InsertBarButton(push);
    else
      placed = AddControl(control, nullptr);
    if (!placed) return false;
  }
  return AddStandardButtons(HelpText.empty() ? sbOk | sbCancel : sbOk | sbCancel | sbHelp);
}

bool TTypicalOperationDialog::Dispatch(TMessage& msg) {
  // Commands reach the form's buttons before the framework's own handling.
  if (msg.Message == WM_COMMAND) {
    OnCommand(msg);
    return true;
  }
  return TScrollingDialog::Dispatch(msg);
}

void TTypicalOperationDialog::OnCommand(TMessage& msg) {
  const auto from = reinterpret_cast<HWND>(msg.LParam);
  const WORD code = HIWORD(msg.WParam), id = LOWORD(msg.WParam);
  if (code == 0 && from) {
    auto* control = dynamic_cast<TWindow*>(WindowObjectFromHandle(from));
    auto* binder = dynamic_cast<TTypicalOpBinder*>(GetModuleHandlerTable(Module));
    // The factory's views are made on first use, so an entry can still be nil.
    const bool formControl = binder && control && std::any_of(binder->Variables.begin(), binder->Variables.end(),
                                                              [&](const auto& v) { return v && v->Control == control; });
    // A click on a form button ends here, before the id tests below, so its id cannot be taken for
    // OK or Cancel. An auto check box only has its close flag looked at and goes on to the usual
    // handling.
    if (formControl && !IsAutoCheckBox(from)) {
      RunDialogFieldHandler(Module, control);
      return;
    }
    if (formControl) CheckDialogCloseField(Module, from);
  }
  if (code == 0 && id == IDOK) {
    TMessage ok = msg;
    Ok(ok);
    return;
  }
  if (code == 0 && id == IDCANCEL) {
    TMessage cancel = msg;
    Cancel(cancel);
    return;
  }
  if (code == 0 && id == kCmDialogHelp) {
    OnHelpCommand();
    return;
  }
  TScrollingDialog::OnCommand(msg);
}

bool TTypicalOperationDialog::CanClose() {
  std::uint8_t* stop = GetStopBlock(Module);
  const bool stopRequested = stop && stop[0] != 0;
  // A stop request skips the base class's check, so the dialog can be left with fields that would
  // not pass it, and counts as not accepted. Without one, a failed check changes nothing and the
  // script keeps waiting.
  if (stopRequested || TScrollingDialog::CanClose()) {
    // The waiting script goes on; the window stays until the run ends.
    TypicalOpModalLoop = false;
    TypicalDialogAccepted = !stopRequested;
  }
  // False until the run sets Closing, so OK releases the script without destroying the window.
  return Closing;
}

bool TTypicalOperationDialog::CanCancel() {
  // Sets the flag that CanClose reads, which makes the dialog end as not accepted and stops the
  // module's code.
  if (std::uint8_t* stop = GetStopBlock(Module)) stop[0] = 1;
  return true;
}

void TTypicalOperationDialog::OnHelpCommand() {
  if (HelpText.empty())
    TScrollingDialog::OnHelpCommand();
  else
    ShowOwnHelp();
}

// The context asked for is ignored: the operation has one help text for all of them.
bool TTypicalOperationDialog::ShowRunHelp(std::int16_t) { return ShowOwnHelp(); }

bool TTypicalOperationDialog::ShowOwnHelp() {
  // Also needed by front() below, which must not be called on an empty string.
  if (HelpText.empty()) return false;
  // "file#context", or a guide reference beginning with "*" taken whole;
  // the file resolves against the operations file as the help references
  // of documents do.
  std::string reference = HelpText;
  int context = 0;
  if (reference.front() != '*')
    if (const std::size_t hash = reference.find('#'); hash != std::string::npos) {
      // Read before the erase removes it: "cash.hlp#12" gives the file "cash.hlp" and context 12,
      // while "cash.hlp" alone keeps context 0.
      context = std::atoi(reference.c_str() + hash + 1);
      reference.erase(hash);
    }
  return ShowHelpTopic(ShortStr(SourcePath), ShortStr(reference), context, 0);
}
