// The fonts page of the settings dialog: the ten standard fonts, each
// described by face, size and style, with a button that runs the font
// dialog on the record the dialog edits.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "app/settings_page_base.h"
#include "core/std_fonts.h"

class TDisplayField;

// Commands of the page's buttons, one per row in row order.
inline constexpr uint16_t kCmFirstFontButton = 3000;
inline constexpr int kFontRows = kStdFontCount;

// The standard font of a row (rows: tables, docs, dialogs, status, hints,
// the three chart fonts, the two report table fonts).
int FontOfRow(int row);
// "face, size" and, for fonts 0 to 4, the bold and italic words.
std::string FontDescription(int fontIndex, const LOGFONTA& font);

class TFontsPage : public TSettingsPage {
 public:
  using TSettingsPage::TSettingsPage;
  TDisplayField* Descriptions[kFontRows] = {};

  bool BuildControls() override;
  void OnCommand(TMessage& msg) override;
  // A row's button: the font dialog on that record, then every row shown
  // again; the command is handled (0) for the page's own buttons.
  void OnBarButton(uint16_t& command) override;
  // The record is the font list; nothing to read back from the controls.
  void TransferAll(int direction) override;
  void ShowDescriptions();

 private:
  LOGFONTA* Fonts();
};
