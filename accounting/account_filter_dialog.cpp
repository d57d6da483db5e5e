// The account filter dialog.
#include "accounting/account_filter_dialog.h"

#include "accounting/filter_dialog_fields.h"
#include "accounting/filter_preset_chooser.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

namespace {

// String resource numbers for the dialog's title, frames and captions, read through ResText or
// passed to the field builders. kTextTo serves as the second caption in all three range rows.
enum : uint16_t {
  kTextTitle = 15127,
  kTextTestGroups = 15135,
  kTextMasks = 14279,
  kTextFilterCode = 14406,
  kTextFilterName = 14405,
  kTextFilterUnit = 15128,
  kTextMatchCase = 14298,
  kTextRanges = 14280,
  kTextSumFrom = 15129,
  kTextQuantityFrom = 15130,
  kTextPriceFrom = 15131,
  kTextTo = 15132,
  kTextAttributes = 15133,
};
// The tri-state items: any, yes, no.
constexpr uint16_t kTriStateItems[] = {14954, 14001, 14000};
// One caption for each attribute, in the order of TriStateField. BuildControls, ShowFilter and
// StoreControls share the index 0 to 5, so reordering one list alone would put a caption over
// another attribute's value.
constexpr uint16_t kTriStateLabels[] = {14407, 14408, 15116, 14410, 14411, 15134};

// Maps an attribute index to the byte of the filter it edits. The index is not checked and must be
// 0 to 5. The pointer leads into the filter passed in, so it lasts only as long as that filter.
uint8_t* TriStateField(TAccountFilter& filter, int index) {
  uint8_t* fields[] = {&filter.Active, &filter.Passive, &filter.Analytic, &filter.Quantities, &filter.Netted,
                       &filter.FixedPriceType};
  return fields[index];
}

}  // namespace

TAccountFilterDialog::TAccountFilterDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                           const char* title, uint8_t barKind, TAccountFilter& filter,
                                           const ShortStr& presetFolder)
    : TDialog(parent, templateName, width, height, title, barKind), Filter(filter), PresetFolder(presetFolder) {}

// Creates the controls from top to bottom and gives up at the first failure. ShowFilter and
// StoreControls use the control pointers without testing them, so true must mean that each one is
// set.
bool TAccountFilterDialog::BuildControls() {
  TestGroups = TGridCheckBox::Create(this, ResText(kTextTestGroups).c_str(), 2, 1);
  TGroupFrame* masks = TGroupFrame::Create(this, ResText(kTextMasks).c_str(), 1, 2, 78, 7);
  if (!TestGroups || !masks || !AddControl(TestGroups, nullptr) || !AddControl(masks, nullptr)) return false;
  CodeMask = AddMaskField(*this, 2, 4, 34, kTextFilterCode, true);
  NameMask = AddMaskField(*this, 40, 4, 34, kTextFilterName);
  UnitMask = AddMaskField(*this, 2, 6, 16, kTextFilterUnit);
  MatchCase = TGridCheckBox::Create(this, ResText(kTextMatchCase).c_str(), 40, 6);
  if (!CodeMask || !NameMask || !UnitMask || !MatchCase || !AddControl(MatchCase, nullptr)) return false;
  TGroupFrame* ranges = TGroupFrame::Create(this, ResText(kTextRanges).c_str(), 1, 9, 78, 8);
  if (!ranges || !AddControl(ranges, nullptr)) return false;
  const uint16_t fromCaptions[] = {kTextSumFrom, kTextQuantityFrom, kTextPriceFrom};
  for (int row = 0; row < 3; ++row) {
    Bounds[2 * row] = AddBoundField(*this, 2, 11 + 2 * row, 20, 18, fromCaptions[row]);
    Bounds[2 * row + 1] = AddBoundField(*this, 26, 11 + 2 * row, 20, 18, kTextTo);
    if (!Bounds[2 * row] || !Bounds[2 * row + 1]) return false;
  }
  TGroupFrame* attributes = TGroupFrame::Create(this, ResText(kTextAttributes).c_str(), 1, 17, 78, 6);
  if (!attributes || !AddControl(attributes, nullptr)) return false;
  for (int i = 0; i < 6; ++i) {
    TriStates[i] = TComboField::CreateDropDownList(this, 2 + 26 * (i % 3), 19 + 2 * (i / 3),
                                                   ResTextList({kTriStateItems[0], kTriStateItems[1], kTriStateItems[2]}));
    if (!TriStates[i] || !AddControl(TriStates[i], ResText(kTriStateLabels[i]).c_str())) return false;
  }
  return AddFilterDialogButtons(*this);
}

// The mirror of StoreControls: for each field both must use the same control, the same default and
// the same factor 100 for prices, or showing and storing an untouched filter could change it.
void TAccountFilterDialog::ShowFilter(const TAccountFilter& filter) {
  TestGroups->SetCheck(filter.TestGroups ? 1 : 0);
  CodeMask->SetText(filter.CodeMask);
  NameMask->SetText(filter.NameMask);
  UnitMask->SetText(filter.UnitMask);
  // The box says the opposite of the stored flag: IgnoreCase = 0 shows it checked. StoreControls
  // turns it round again.
  MatchCase->SetCheck(filter.IgnoreCase ? 0 : 1);
  ShowMoneyBound(Bounds[0], filter.SumFrom, kAccountSumFromDefault);
  ShowMoneyBound(Bounds[1], filter.SumTo, kAccountSumToDefault);
  ShowNumberBound(Bounds[2], filter.QuantityFrom, kAccountRangeFromDefault);
  ShowNumberBound(Bounds[3], filter.QuantityTo, kAccountRangeToDefault);
  ShowNumberBound(Bounds[4], filter.PriceFrom, kAccountRangeFromDefault, 100);
  ShowNumberBound(Bounds[5], filter.PriceTo, kAccountRangeToDefault, 100);
  // The cast only serves TriStateField, which takes a changeable filter; the loop reads through
  // the pointer and writes nothing.
  TAccountFilter& shown = const_cast<TAccountFilter&>(filter);
  for (int i = 0; i < 6; ++i) {
    uint16_t state = *TriStateField(shown, i);
    // A byte beyond the known states is shown as any instead of being handed to the combo.
    if (state > kTriAbsent) state = kTriAny;
    TriStates[i]->TransferData(&state, tdSetData);
  }
}

// Overwrites only the fields that have a control and leaves the rest of the filter alone, so the
// caller must pass a filter that is already filled.
void TAccountFilterDialog::StoreControls(TAccountFilter& filter) {
  filter.TestGroups = TestGroups->GetCheck() ? 1 : 0;
  filter.CodeMask = CodeMask->GetText();
  filter.NameMask = NameMask->GetText();
  filter.UnitMask = UnitMask->GetText();
  filter.IgnoreCase = MatchCase->GetCheck() ? 0 : 1;
  filter.SumFrom = ReadMoneyBound(Bounds[0], kAccountSumFromDefault);
  filter.SumTo = ReadMoneyBound(Bounds[1], kAccountSumToDefault);
  filter.QuantityFrom = ReadNumberBound(Bounds[2], kAccountRangeFromDefault);
  filter.QuantityTo = ReadNumberBound(Bounds[3], kAccountRangeToDefault);
  filter.PriceFrom = ReadNumberBound(Bounds[4], kAccountRangeFromDefault, 100);
  filter.PriceTo = ReadNumberBound(Bounds[5], kAccountRangeToDefault, 100);
  for (int i = 0; i < 6; ++i) {
    // The range is tested while the state still has 16 bits. Cut to a byte first, 256 would become
    // 0 and pass as a valid state.
    uint16_t state = 0;
    TriStates[i]->TransferData(&state, tdGetData);
    *TriStateField(filter, i) = uint8_t(state <= kTriAbsent ? state : kTriAny);
  }
}

// The hook is optional and runs last, so it finds the controls already filled.
void TAccountFilterDialog::SetupControls() {
  ShowFilter(Filter);
  if (FilterDialogShownHook) FilterDialogShownHook(*this);
}

void TAccountFilterDialog::EndModal(int result) {
  // The controls are read while they still exist.
  if (HWnd && result == IDOK) {
    // Starts from Filter so that fields without a control keep their values. The result goes to
    // Edited, which RunAccountFilterDialog picks up after the dialog has ended.
    Edited = Filter;
    StoreControls(Edited);
  }
  TDialog::EndModal(result);
}

// Handles the reset and preset commands, then refreshes the controls and sets the command to 0.
// Other commands return early with their number unchanged.
void TAccountFilterDialog::OnBarButton(uint16_t& command) {
  ShortStr path;
  switch (command) {
    case kCommandFilterReset: ResetAccountFilter(Filter); break;
    case kCommandPresetLoad:
      if (!ChoosePresetFile(HWnd, true, PresetFolder, "FPS", path)) break;
      // Loading writes straight into Filter, which is the caller's own object;
      // RunAccountFilterDialog undoes this on Cancel.
      if (!ReadAccountFilterFile(path, Filter)) ShowErrorBox(this, LoadResString(kTextPresetReadFailed).View());
      break;
    case kCommandPresetSave:
      if (!ChoosePresetFile(HWnd, false, PresetFolder, "FPS", path)) break;
      // The controls come first, so that the file gets what the user sees and not the values of
      // the last refresh.
      StoreControls(Filter);
      if (!WriteAccountFilterFile(path, Filter)) ShowErrorBox(this, LoadResString(kTextPresetWriteFailed).View());
      break;
    default: return;
  }
  ShowFilter(Filter);
  command = 0;
}

bool RunAccountFilterDialog(TWindowBase* parent, TAccountFilter& filter, const ShortStr& presetFolder) {
  // The dialog edits the caller's filter by reference through reset, load and save, so Cancel
  // needs this copy to go back to.
  const TAccountFilter kept = filter;
  auto* dialog = TDialog::CreateBuilt<TAccountFilterDialog>(parent, 80, 24, ResText(kTextTitle).c_str(), bkBottom,
                                                            filter, presetFolder);
  if (!dialog) return false;
  const int result = ExecDialogWithData(dialog, nullptr);
  TAccountFilter edited = kept;
  // Edited is a member of the dialog and must be copied out before the dialog is disposed of. If
  // the dialog no longer exists, the kept values stand.
  if (result == IDOK && IsValidPtr(dialog)) edited = dialog->Edited;
  if (IsValidPtr(dialog)) DisposeObject(dialog);
  filter = result == IDOK ? edited : kept;
  return result == IDOK;
}
