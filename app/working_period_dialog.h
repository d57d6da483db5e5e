// The working period: the reporting period, the working date and the rule
// by which the working date follows the calendar day.
#pragma once

#include <cstdint>

#include "core/day_number.h"
#include "ui/dialog.h"

class TComboField;
class TDateValueField;
class TDisplayField;

inline constexpr int16_t kWorkingPeriodHelp = 410;

// The rule of the day change: 0 follow the calendar day after a question,
// 1 follow it without asking, 2 do not follow.
enum : uint16_t { kDayRuleAsk = 0, kDayRuleSilent = 1, kDayRuleNone = 2 };

#pragma pack(push, 1)
struct TWorkingPeriodRecord {
  DayNumber PeriodFirst = 0;
  DayNumber PeriodAfter = 0;
  DayNumber WorkingDate = 0;
  char FirstText[41] = {};
  char AfterText[41] = {};
  char WorkingText[41] = {};
  uint16_t DayRule = 0;
};
#pragma pack(pop)
static_assert(sizeof(TWorkingPeriodRecord) == 131);

class TWorkingPeriodDialog : public TDialog {
 public:
  using TDialog::TDialog;

  TDateValueField* Dates[3] = {};
  TDisplayField* Shown[3] = {};
  TComboField* Rule = nullptr;

  bool CanClose() override;
  bool BuildControls() override;
  void UpdateControls() override;
};

// The rule as the shell flags hold it, and the flags after a chosen rule.
uint16_t DayRuleOfShellFlags(uint16_t flags);
uint16_t ShellFlagsWithDayRule(uint16_t flags, uint16_t rule);

// Runs the dialog over the live options; OK stores the rule, the working
// date and a changed period (with the period notification).
void WorkingPeriodDialog();
