// The working period dialog of the Setup menu.
#include "app/working_period_dialog.h"

#include <new>
#include <string>

#include "app/command_dispatcher.h"
#include "app/shell_options.h"
#include "core/date_text.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/process_utils.h"
#include "core/res_text.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/list_fields.h"
#include "ui/value_fields.h"

namespace {

// Lets the user edit the reporting period, the working date and the day-change rule, and writes
// them back to ShellSettings. WorkingPeriodDialog copies the settings into a record, runs the
// dialog over it and stores the result only after confirmation. Two converters translate between
// the rule and a pair of shell flag bits, so the record never carries the flags themselves.
enum : uint16_t {
  kTextCaption = 14599,
  kTextPeriodFirst = 14601,
  kTextPeriodAfter = 14602,
  kTextWorkingDate = 14603,
  kTextRuleCaption = 15202,
  kTextRuleAsk = 15203,
  kTextRuleSilent = 15204,
  kTextRuleNone = 15205,
  kTextBadPeriod = 15023,
};

// The record's text buffers hold 41 bytes, so 40 characters leave room for the terminating zero.
constexpr int kShownLength = 40;

// "<date>, <weekday>" cut to the display field's length.
std::string DateWithWeekday(DayNumber date) {
  ShortStr day, weekday;
  DayNumberToText(date, false, day);
  DayNameLong(WeekdayOfDayNumber(date), weekday);
  std::string text = day.Str() + ", " + weekday.Str();
  if (text.size() > kShownLength) text.resize(kShownLength);
  return text;
}

}  // namespace

uint16_t DayRuleOfShellFlags(uint16_t flags) {
  // Without the follow bit the rule is none, even if the without-asking bit is set.
  if (!(flags & kShellFollowCalendarDay)) return kDayRuleNone;
  return (flags & kShellFollowWithoutAsking) ? kDayRuleSilent : kDayRuleAsk;
}

uint16_t ShellFlagsWithDayRule(uint16_t flags, uint16_t rule) {
  // Both bits are cleared first, so going from silent to ask doesn't leave the without-asking bit
  // behind. Other bits pass through, and a rule that is neither ask nor silent ends as none.
  flags &= uint16_t(~(kShellFollowCalendarDay | kShellFollowWithoutAsking));
  if (rule == kDayRuleAsk) flags |= kShellFollowCalendarDay;
  if (rule == kDayRuleSilent) flags |= kShellFollowCalendarDay | kShellFollowWithoutAsking;
  return flags;
}

bool TWorkingPeriodDialog::BuildControls() {
  HelpContext = kWorkingPeriodHelp;
  const int lines[3] = {2, 4, 7};
  const uint16_t captions[3] = {kTextPeriodFirst, kTextPeriodAfter, kTextWorkingDate};
  for (int i = 0; i < 3; ++i) {
    const std::string caption = ResText(captions[i]);
    Dates[i] = new (std::nothrow) TDateValueField(this, 2, lines[i], caption.c_str());
    if (!Dates[i] || !AddControl(Dates[i], caption.c_str())) return false;
  }
  // A second loop keeps the controls in the order of TWorkingPeriodRecord's fields: three dates,
  // three texts, then the rule.
  for (int i = 0; i < 3; ++i) {
    Shown[i] = TDisplayField::Create(this, "", 21, lines[i], kShownLength);
    if (!Shown[i] || !AddControl(Shown[i], nullptr)) return false;
  }
  Rule = TComboField::CreateDropDownList(this, 44, 8, ResTextList({kTextRuleAsk, kTextRuleSilent, kTextRuleNone}));
  if (!Rule || !AddControlEx(Rule, ResText(kTextRuleCaption).c_str(), true, 23, true)) return false;
  return AddStandardButtons(sbOk | sbCancel | sbHelp);
}

void TWorkingPeriodDialog::UpdateControls() {
  if (!HWnd) return;
  for (int i = 0; i < 3; ++i)
    if (Dates[i] && Shown[i]) Shown[i]->SetText(DateWithWeekday(Dates[i]->GetDate()).c_str());
  // The rule can be changed only while the entered working date is today.
  if (Rule && Rule->HWnd && Dates[2]) EnableWindow(Rule->HWnd, Dates[2]->GetDate() == Today());
}

bool TWorkingPeriodDialog::CanClose() {
  // The comparison is strict: equal dates are refused too, so the period can't be empty.
  if (Dates[0]->GetDate() < Dates[1]->GetDate()) return TDialog::CanClose();
  ShowErrorBox(this, ResText(kTextBadPeriod));
  return false;
}

void WorkingPeriodDialog() {
  TWorkingPeriodRecord record;
  record.PeriodFirst = ShellSettings.JournalOptions.PeriodFirst;
  record.PeriodAfter = ShellSettings.JournalOptions.PeriodAfter;
  record.WorkingDate = ShellSettings.WorkingDate;
  record.DayRule = DayRuleOfShellFlags(ShellSettings.ProgramOptions.ShellFlags);
  auto* dialog = TDialog::CreateBuiltDefault<TWorkingPeriodDialog>(nullptr, ResText(kTextCaption).c_str(), bkBottom);
  // On this return ShellSettings is still untouched.
  if (!dialog || !ExecDialogConfirmed(dialog, &record)) return;
  auto& flags = ShellSettings.ProgramOptions.ShellFlags;
  flags = ShellFlagsWithDayRule(flags, record.DayRule);
  ShellSettings.WorkingDate = record.WorkingDate;
  auto& journal = ShellSettings.JournalOptions;
  // Compared before storing, so confirming an unchanged period posts no notification; a new
  // working date or rule alone posts none either.
  if (record.PeriodFirst != journal.PeriodFirst || record.PeriodAfter != journal.PeriodAfter) {
    journal.PeriodFirst = record.PeriodFirst;
    journal.PeriodAfter = record.PeriodAfter;
    PostAppCommand(kNotifyPeriodChanged);
  }
}
