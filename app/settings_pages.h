// The pages of the settings dialog, one built dialog each, made by the
// tabbed page list when its tab is selected.
#pragma once

#include <functional>

#include "ui/dialog.h"
#include "ui/tab_page_list.h"

#include "ui/input_fields.h"

struct TSettingsRecord;

// The number the samples show.
inline constexpr long double kSampleNumber = 1234.56L;

// A number shown in the format a page chooses ("1234.56"); it edits no data.
class TNumberSampleField : public TNumberField {
 public:
  TNumberSampleField(TDialog* dialog, int column, int line, uint8_t decimals);
  bool FixedDecimals = true;  // instead of the program-wide flag

  void AfterCreate() override;
  bool CanClose() override { return true; }
  uint16_t DataSize() override { return 0; }
  void SetData(const void*) override {}
  void GetData(void*) override {}
  bool FixedPoint() override;
  // Each shows the value again in the new format.
  void SetGrouping(bool on);
  void SetFixedDecimals(bool on);

 private:
  void Reformat(const std::function<void()>& change);
};

// Page index 0..12 to its page maker over the record.
TTabPageFactory SettingsPageFactory(int index, TSettingsRecord* record);
// The part of the record the page edits, nil for the table pages.
void* SettingsPageBuffer(int index, TSettingsRecord* record);
