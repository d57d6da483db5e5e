/*
 * Shows the standard fonts as text and lets a button change each one directly in the TFontSettings
 * that TransferBuffer points to. Rows and font indexes differ in order, so the font list is
 * indexed through FontOfRow. A click passes from OnCommand to OnBarButton, which runs the font
 * dialog and refreshes the descriptions; setting data refreshes them too.
 */
#include "app/settings_fonts_page.h"

#include <cmath>
#include <cstring>

#include "app/settings_editor_pages.h"
#include "app/settings_record.h"
#include "core/res_text.h"
#include "ui/grid_controls.h"

namespace {

// The position is the row and the value the font index. A missing initializer would silently
// become index 0.
constexpr int kFontOfRow[kFontRows] = {sfTables,   sfDocs,    sfDialogs,  sfStatus,     sfHints,
                                       sfChartHdr, sfChartXY, sfChartLeg, sfTableTitle, sfTableColon};
constexpr uint16_t kTextBold = 15018, kTextItalic = 15019;
constexpr int kDescriptionLength = 44;

// Where a row stands: its frame (or the caption inside a shared frame) and
// the place of its description and button.
struct TFontRowPlace {
  uint16_t Caption;
  bool OwnFrame;
  int Column, Line;
};
constexpr TFontRowPlace kRowPlaces[kFontRows] = {
    {14995, true, 3, 2},   {14996, true, 3, 4},   {14997, true, 3, 6},   {14998, true, 3, 8},
    {14999, true, 3, 10},  {15001, false, 3, 12}, {15002, false, 3, 13}, {15003, false, 3, 14},
    {15194, false, 42, 12}, {15195, false, 42, 13},
};

}  // namespace

int FontOfRow(int row) { return row >= 0 && row < kFontRows ? kFontOfRow[row] : -1; }

// The height's sign is dropped, so -16 and 16 both give 16 * 72 / 96 = 12 points. Going through
// double lets even the smallest LONG lose its sign without overflow.
std::string FontDescription(int fontIndex, const LOGFONTA& font) {
  std::string text(font.lfFaceName, strnlen(font.lfFaceName, sizeof font.lfFaceName));
  // Heights are for 96 dots per inch; a stored one may be anything.
  text += ", " + std::to_string(std::llround(std::fabs(double(font.lfHeight)) * 72.0 / 96.0));
  if (fontIndex >= 0 && fontIndex <= sfDocs) {
    if (font.lfWeight == FW_BOLD) text += ", " + LoadResString(kTextBold).Str();
    if (font.lfItalic) text += ", " + LoadResString(kTextItalic).Str();
  }
  return text;
}

LOGFONTA* TFontsPage::Fonts() {
  return TransferBuffer ? static_cast<TFontSettings*>(TransferBuffer)->Fonts : nullptr;
}

bool TFontsPage::BuildControls() {
  for (int line = 1; line <= 9; line += 2)
    if (!Frame(kRowPlaces[(line - 1) / 2].Caption, 1, line, 76, 3)) return false;
  if (!Frame(15000, 1, 11, 37, 5) || !Frame(15193, 40, 11, 37, 4)) return false;
  for (int row = 0; row < kFontRows; ++row) {
    const TFontRowPlace& place = kRowPlaces[row];
    int column = place.Column, length = kDescriptionLength;
    if (!place.OwnFrame) {
      TTextLabel* caption = TTextLabel::Create(this, Text(place.Caption).c_str(), column, place.Line);
      if (!caption || !AddControl(caption, nullptr)) return false;
      column += 11;
      length = 14;
    }
    Descriptions[row] = TDisplayField::Create(this, "", column, place.Line, length);
    if (!Descriptions[row] || !AddControl(Descriptions[row], nullptr)) return false;
    Descriptions[row]->DisableTransfer();
    // In a shared frame the caption shifts the text by 11: column 3 gives 14 and a button at 14 +
    // 14 + 3 = 31, column 42 gives 53 and 70.
    const int buttonColumn = place.OwnFrame ? 70 : column + length + 3;
    if (!AddGridButton(buttonColumn, place.Line, 5, 1, "...", uint16_t(kCmFirstFontButton + row))) return false;
  }
  return true;
}

void TFontsPage::ShowDescriptions() {
  LOGFONTA* fonts = Fonts();
  if (!fonts) return;
  for (int row = 0; row < kFontRows; ++row)
    if (Descriptions[row]) Descriptions[row]->SetText(FontDescription(FontOfRow(row), fonts[FontOfRow(row)]).c_str());
}

void TFontsPage::TransferAll(int direction) {
  if (direction == tdSetData) ShowDescriptions();
}

void TFontsPage::OnCommand(TMessage& msg) {
  uint16_t command = LOWORD(msg.WParam);
  if (HIWORD(msg.WParam) == 0 && command >= kCmFirstFontButton && command < kCmFirstFontButton + kFontRows) {
    OnBarButton(command);
    if (command == 0) return;
  }
  TSettingsPage::OnCommand(msg);
}

void TFontsPage::OnBarButton(uint16_t& command) {
  const int row = int(command) - kCmFirstFontButton;
  LOGFONTA* fonts = Fonts();
  if (row < 0 || row >= kFontRows) {
    TSettingsPage::OnBarButton(command);
    return;
  }
  // Cleared before the dialog runs, so a cancelled choice also counts as handled and OnCommand
  // does not pass it to the base class.
  command = 0;
  const int font = FontOfRow(row);
  if (fonts && ChooseFontDialog(HWnd, SettingsFontDialogFlags(font), fonts[font])) ShowDescriptions();
}
