// The posting filter dialog and the commands of the global posting filter.
#include "app/posting_filter_dialog.h"

#include <new>

#include "accounting/filter_dialog_fields.h"
#include "accounting/filter_preset_chooser.h"
#include "accounting/journal_table.h"
#include "accounting/program_tables.h"
#include "accounting/turnover_data.h"
#include "accounting/user_table.h"
#include "app/config_objects.h"
#include "app/data_folders.h"
#include "app/shell_options.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"
#include "ui/message_pumps.h"

namespace {

enum : uint16_t {
  kTextTitle = 14277,
  kTextOn = 14278,
  kTextMasks = 14279,
  kTextRanges = 14280,
  kTextOptions = 14281,
  kTextPeriodFirst = 14282,
  kTextPeriodLast = 14283,
  kTextWorkPlace = 14284,
  kTextDate = 14285,
  kTextDocument = 14286,
  kTextContent = 14287,
  kTextAccount = 14288,
  kTextDebit = 14289,
  kTextCredit = 14290,
  kTextNumberFrom = 14294,
  kTextNumberTo = 14295,
  kTextSumFrom = 14296,
  kTextSumTo = 14297,
  kTextMatchCase = 14298,
  kTextInvert = 14299,
  kTextForTurnovers = 14300,
  kTextPreset = 14349,
  kTextPeriodOn = 14894,
  kTextStateCaption = 14953,
};
constexpr int16_t kHelpContext = 405;
// Serves both as the width of the preset field and as the cut length of the name shown in it.
constexpr int kPresetShown = 43;
// The user may not change the journal filter.
constexpr int32_t kUserNoJournalFilter = 0x100;
// First word of the program options, bit 15: the global filter always
// works for statements and turnovers.
bool FilterAlwaysActive() { return FirstOption(kFirstAnalyticChoice); }

// RefreshGlobalFilter posts the first before the journal table is reselected and the second once
// the turnover cache is dropped.
constexpr uint16_t kNotifyFilterChanging = 50007;
constexpr uint16_t kNotifyJournalRebuilt = 50006;

std::string Text(uint16_t id) { return LoadResString(id).Str(); }

// Every value but the preset's name.
bool SameFilterValues(const TPostingFilter& a, const TPostingFilter& b) {
  // The masks are reached by index, 0 to 6. The preset name stays out of the comparison, so
  // choosing a preset with equal values does not count as a change and causes no refresh.
  for (int mask = 0; mask < 7; ++mask)
    if (!(a.Mask(mask) == b.Mask(mask))) return false;
  return a.PeriodFirst == b.PeriodFirst && a.PeriodLast == b.PeriodLast && a.NumberFrom == b.NumberFrom &&
         a.NumberTo == b.NumberTo && a.SumFrom == b.SumFrom && a.SumTo == b.SumTo && a.Flags == b.Flags &&
         a.PostingState == b.PostingState;
}

// Option box bits of the check group.
constexpr uint16_t kBoxMatchCase = 0x01, kBoxInvert = 0x02, kBoxActive = 0x04;

}  // namespace

TPostingFilterDialog::TPostingFilterDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                           const char* title, uint8_t barKind, TPostingFilter& filter, bool global)
    : TDialog(parent, templateName, width, height, title, barKind), Filter(filter), Global(global) {
  HelpContext = kHelpContext;
  PresetName = filter.PresetFile;
}

// Creates the controls from top to bottom and gives up with false at the first one that cannot be
// made or added. The mask fields land in Masks under their mask constant, not in table order,
// which is what lets ShowFilter and StoreControls pair field and mask by index.
bool TPostingFilterDialog::BuildControls() {
  OnBox = TGridCheckBox::Create(this, Text(kTextOn).c_str(), 2, 2);
  Preset = TDisplayField::Create(this, "", 32, 2, kPresetShown);
  TGroupFrame* masks = TGroupFrame::Create(this, Text(kTextMasks).c_str(), 1, 3, 78, 10);
  if (!OnBox || !Preset || !masks || !AddControl(OnBox, nullptr) || !AddControl(Preset, Text(kTextPreset).c_str()) ||
      !AddControl(masks, nullptr))
    return false;
  struct {
    int Mask, Column, Line;
    uint16_t Caption;
  } const fields[] = {
      {kMaskDocument, 2, 5, kTextDocument},  {kMaskWorkPlace, 40, 5, kTextWorkPlace},
      {kMaskDate, 2, 7, kTextDate},          {kMaskComment, 40, 7, kTextContent},
      {kMaskEitherSide, 2, 9, kTextAccount}, {kMaskDebit, 40, 9, kTextDebit},
      {kMaskCredit, 2, 11, kTextCredit},
  };
  for (const auto& f : fields)
    if (!(Masks[f.Mask] = AddMaskField(*this, f.Column, f.Line, 34, f.Caption,
                                       f.Mask == kMaskEitherSide || f.Mask == kMaskDebit || f.Mask == kMaskCredit)))
      return false;
  TGroupFrame* ranges = TGroupFrame::Create(this, Text(kTextRanges).c_str(), 1, 13, 78, 8);
  // The nothrow form gives null when memory runs out, which the test below turns into a failed
  // build.
  PeriodFirst = new (std::nothrow) TDateField(this, 2, 15, true);
  PeriodLast = new (std::nothrow) TDateField(this, 20, 15, true);
  PeriodOn = TGridCheckBox::Create(this, Text(kTextPeriodOn).c_str(), 40, 15);
  if (!ranges || !PeriodFirst || !PeriodLast || !PeriodOn || !AddControl(ranges, nullptr) ||
      !AddControl(PeriodFirst, Text(kTextPeriodFirst).c_str()) ||
      !AddControl(PeriodLast, Text(kTextPeriodLast).c_str()) || !AddControl(PeriodOn, nullptr))
    return false;
  if (!(NumberFrom = AddBoundField(*this, 2, 17, 8, 6, kTextNumberFrom)) ||
      !(NumberTo = AddBoundField(*this, 20, 17, 8, 6, kTextNumberTo)) ||
      !(SumFrom = AddBoundField(*this, 2, 19, 20, 18, kTextSumFrom)) ||
      !(SumTo = AddBoundField(*this, 40, 19, 20, 18, kTextSumTo)))
    return false;
  // The order of the texts fixes the bits: first kBoxMatchCase (1), then kBoxInvert (2), then
  // kBoxActive (4). Reordering them would swap the options without any error.
  Options = CreateCheckBoxGroup(this, 2, 22, ResTextList({kTextMatchCase, kTextInvert, kTextForTurnovers}),
                                Text(kTextOptions).c_str(), false);
  // The list position is what PostingState holds, 0 to 5, so the texts stand in the order of the
  // states and not of their numbers. A new state also needs the limit of 5 raised in ShowFilter
  // and StoreControls.
  State = TComboField::CreateDropDownList(this, 48, 23, ResTextList({14954, 14955, 14958, 14957, 14959, 14956}));
  if (!Options || !State || !AddControl(Options, nullptr) || !AddControl(State, Text(kTextStateCaption).c_str()))
    return false;
  return AddFilterDialogButtons(*this);
}

// Fills every control from the given filter, except the preset field, which shows the dialog's
// PresetName. Callers therefore set PresetName first. UpdateControls comes last because it reads
// the period box set here.
void TPostingFilterDialog::ShowFilter(const TPostingFilter& filter) {
  OnBox->SetCheck(filter.IsOn() ? 1 : 0);
  // Only this copy is put in upper case and cut; PresetName keeps the full name for the filter.
  ShortStr shown = UpperShort(PresetName);
  shown.CutAt(kPresetShown);
  Preset->SetText(shown.Str().c_str());
  for (int mask = 0; mask < 7; ++mask) Masks[mask]->SetText(filter.Mask(mask));
  DayNumber first = filter.PeriodFirst, last = filter.PeriodLast;
  PeriodFirst->SetData(&first);
  PeriodLast->SetData(&last);
  PeriodOn->SetCheck((filter.Flags & kFilterPeriodOn) ? 1 : 0);
  // The last argument of each call is the filter's value for "no bound". StoreControls passes the
  // same four values when reading back, and the two must stay in step.
  ShowWholeBound(NumberFrom, filter.NumberFrom, INT32_MIN);
  ShowWholeBound(NumberTo, filter.NumberTo, INT32_MAX);
  ShowMoneyBound(SumFrom, filter.SumFrom, kFilterSumFromDefault);
  ShowMoneyBound(SumTo, filter.SumTo, kFilterSumToDefault);
  uint16_t boxes = 0;
  // The box says the opposite of the flag: it is ticked when kFilterIgnoreCase is clear.
  if (!(filter.Flags & kFilterIgnoreCase)) boxes |= kBoxMatchCase;
  if (filter.Flags & kFilterInvert) boxes |= kBoxInvert;
  if ((filter.Flags & kFilterActive) || (Global && FilterAlwaysActive())) boxes |= kBoxActive;
  Options->SetData(boxes);
  uint16_t state = filter.PostingState <= 5 ? filter.PostingState : 0;
  State->TransferData(&state, tdSetData);
  UpdateControls();
}

// The reverse of ShowFilter: writes the controls into the filter, leaving the preset name and the
// loaded version alone.
void TPostingFilterDialog::StoreControls(TPostingFilter& filter) {
  for (int mask = 0; mask < 7; ++mask) filter.Mask(mask) = Masks[mask]->GetText();
  // Starting from kNoDate means that a field yielding no date leaves the filter's former date in
  // place.
  DayNumber first = kNoDate, last = kNoDate;
  PeriodFirst->GetData(&first);
  PeriodLast->GetData(&last);
  if (first != kNoDate) filter.PeriodFirst = first;
  if (last != kNoDate) filter.PeriodLast = last;
  filter.NumberFrom = ReadWholeBound(NumberFrom, INT32_MIN);
  filter.NumberTo = ReadWholeBound(NumberTo, INT32_MAX);
  filter.SumFrom = ReadMoneyBound(SumFrom, kFilterSumFromDefault);
  filter.SumTo = ReadMoneyBound(SumTo, kFilterSumToDefault);
  const uint16_t boxes = Options->GetData();
  // Clears just the four bits that the controls decide, so the others survive. For a filter that
  // is not global this includes kFilterOn: its box is disabled, and the line with Global below
  // leaves the bit as it was.
  uint8_t flags = filter.Flags & ~(kFilterIgnoreCase | kFilterInvert | kFilterActive | kFilterPeriodOn);
  if (!(boxes & kBoxMatchCase)) flags |= kFilterIgnoreCase;
  if (boxes & kBoxInvert) flags |= kFilterInvert;
  if (boxes & kBoxActive) flags |= kFilterActive;
  if (PeriodOn->GetCheck()) flags |= kFilterPeriodOn;
  if (Global) flags = OnBox->GetCheck() ? uint8_t(flags | kFilterOn) : uint8_t(flags & ~kFilterOn);
  filter.Flags = flags;
  uint16_t state = 0;
  State->TransferData(&state, tdGetData);
  filter.PostingState = uint8_t(state <= 5 ? state : 0);
}

// The hook runs after the values are in, so it meets a filled dialog and its own changes are not
// overwritten.
void TPostingFilterDialog::SetupControls() {
  ShowFilter(Filter);
  if (FilterDialogShownHook) FilterDialogShownHook(*this);
}

// BuildControls makes OnBox first, so while it is null there is nothing to update yet. The date
// fields can be used only while the period box is ticked.
void TPostingFilterDialog::UpdateControls() {
  if (!OnBox) return;
  EnableControl(OnBox, Global);
  const bool periodOn = PeriodOn->GetCheck() != 0;
  EnableControl(PeriodFirst, periodOn);
  EnableControl(PeriodLast, periodOn);
  // The box of statements and turnovers stays ticked for the global filter
  // under the option, and no user with an account mask may clear it.
  if (Global && FilterAlwaysActive()) {
    Options->SetData(uint16_t(Options->GetData() | kBoxActive));
    if (UserHasAccountMask()) Options->EnableItems(kBoxActive, false);
  }
}

void TPostingFilterDialog::EndModal(int result) {
  // The controls are read while they still exist.
  if (HWnd && result == IDOK) {
    // Starts from Filter so that the fields without a control carry over. RunPostingFilterDialog
    // picks up Edited and never reads the controls itself.
    Edited = Filter;
    StoreControls(Edited);
  }
  TDialog::EndModal(result);
}

// Handles the reset, load and save buttons. A handled command is set to 0, even when the file
// choice was cancelled or the file failed; any other command leaves unchanged through the default
// case.
void TPostingFilterDialog::OnBarButton(uint16_t& command) {
  ShortStr folder;
  GetFilterPath(folder);
  switch (command) {
    case kCommandFilterReset:
      // The reset keeps the filter's own PresetFile, so the name is replaced separately: the
      // global filter gets a free NONAME name, any other an empty one.
      ResetPostingFilter(Filter);
      PresetName = Global ? FreeFilterPresetName() : ShortStr();
      ShowFilter(Filter);
      break;
    case kCommandPresetLoad: {
      ShortStr path;
      if (!ChoosePresetFile(HWnd, true, folder, "FLT", path)) break;
      // Without keepRead a file that does not read leaves Filter as it was, so the controls need
      // no refreshing after the error.
      if (!LoadFilterPreset(Filter, path)) {
        ShowErrorBox(this, LoadResString(kTextPresetReadFailed).View());
        break;
      }
      PresetName = FilterPresetRelativeName(path);
      ShowFilter(Filter);
      break;
    }
    case kCommandPresetSave: {
      ShortStr path;
      if (!ChoosePresetFile(HWnd, false, folder, "FLT", path)) break;
      // The controls go into Filter first so that the file holds what the user sees, including
      // edits not yet confirmed with OK.
      StoreControls(Filter);
      if (!SaveFilterPreset(Filter, path)) {
        ShowErrorBox(this, LoadResString(kTextPresetWriteFailed).View());
        break;
      }
      PresetName = FilterPresetRelativeName(path);
      ShowFilter(Filter);
      break;
    }
    default: return;
  }
  command = 0;
}

// True means that the dialog ended with OK, even if no value changed; false means it was cancelled
// or could not be built.
bool RunPostingFilterDialog(TWindowBase* parent, TPostingFilter& filter, bool global) {
  // What the controls showed at the start: Cancel brings it back, also
  // after a preset was loaded; OK stores only a change.
  const TPostingFilter kept = filter;
  auto* dialog = TDialog::CreateBuilt<TPostingFilterDialog>(parent, 80, 26, Text(kTextTitle).c_str(), bkBottom,
                                                            filter, global);
  if (!dialog) return false;
  const int result = ExecDialogWithData(dialog, nullptr);
  TPostingFilter edited = filter;
  ShortStr preset;
  // Edited and PresetName belong to the dialog, so they are copied out before it is disposed of.
  if (result == IDOK && IsValidPtr(dialog)) {
    edited = dialog->Edited;
    preset = dialog->PresetName;
  }
  if (IsValidPtr(dialog)) DisposeObject(dialog);
  if (result != IDOK) {
    filter = kept;
    return false;
  }
  // Compared with the values from the start and not with filter, which the bar buttons may already
  // have altered: after loading a preset the two could be equal, and the refresh would be missed.
  const bool changed = !SameFilterValues(kept, edited);
  if (changed) {
    edited.PresetFile = filter.PresetFile;
    edited.LoadedVersion = filter.LoadedVersion;
    filter = edited;
  }
  if (global) {
    // The name is taken over even when the values are the same, since another preset may hold
    // equal values. Only a changed value costs a refresh.
    filter.PresetFile = preset;
    if (changed) RefreshGlobalFilter();
  }
  return true;
}

void EditJournalFilter() {
  if (CurrentUserHasFlag(kUserNoJournalFilter) || !ConfigObjects) return;
  RunPostingFilterDialog(nullptr, ConfigObjects->PostingFilter, true);
}

// To be called after each change of the global filter. The journal table gets a pointer to the
// configuration's filter, not a copy, so it must be told to reselect when the values change in
// place. Without a journal table the cache is still dropped and both commands are still posted.
void RefreshGlobalFilter() {
  PostAppCommand(kNotifyFilterChanging);
  if (HozOpTable) {
    if (ConfigObjects) HozOpTable->Filter = &ConfigObjects->PostingFilter;
    HozOpTable->Reselect();
  }
  InvalidateTurnoverCache();
  PostAppCommand(kNotifyJournalRebuilt);
}

// Replaces the global filter by one for accounts beginning with the code: "60" gives the mask
// "60*". The former values are not kept anywhere, only the preset name survives the reset.
void SetTemporaryAccountFilter(const ShortStr& code) {
  if (!ConfigObjects) return;
  TPostingFilter& filter = ConfigObjects->PostingFilter;
  ResetPostingFilter(filter);
  // Assigns the whole byte, so the period, invert and ignore-case bits are off whatever the
  // defaults are.
  filter.Flags = kFilterOn | kFilterActive;
  ShortStr mask = code;
  // Cut before the asterisk is added, so a long code cannot push it out; the mask has at most 51
  // characters.
  mask.CutAt(50);
  mask += '*';
  filter.AccountMask = mask;
  RefreshGlobalFilter();
  DrainMessages();
}

void ResetPostingFilter() {
  if (!ConfigObjects) return;
  ResetPostingFilter(ConfigObjects->PostingFilter);
  RefreshGlobalFilter();
  DrainMessages();
}

bool PostingFilterIsActive(const TPostingFilter& filter) { return filter.IsSwitchedOn(); }
bool PostingFilterPeriodOn(const TPostingFilter& filter) { return (filter.Flags & kFilterPeriodOn) != 0; }

// The answer is in flag; the return value is true in every case. The flag is set only if the
// journal table exists, has an active selection with at least one row, and the global filter is
// not switched on.
bool PostingFilterState(bool& flag) {
  flag = HozOpTable && HozOpTable->IsSelectionActive() && HozOpTable->RowCount() > 0 &&
         !(ConfigObjects && PostingFilterIsActive(ConfigObjects->PostingFilter));
  return true;
}

void NoOperation() {}
