// The shared fields of the filter dialogs.
#include "accounting/filter_dialog_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "accounting/filter_preset_chooser.h"
#include "accounting/filter_preset_lines.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/dialog.h"
#include "ui/input_fields.h"
#include "ui/account_list_field.h"

// Builds the input fields of the filter dialogs and carries each bound between its value and the
// text on screen. The Show functions leave a field empty for the default bound, and the Read
// functions turn empty or unreadable text back into the default. A Show and Read pair must
// therefore be given the same default and, for number bounds, the same scale.
std::function<void(TDialog&)> FilterDialogShownHook;

namespace {

constexpr int kPickerButtonColumns = 3;

TInputField* AddField(TDialog& dialog, int column, int line, int width, int length, uint16_t captionId,
                      const CharSet& allowed, bool onlyAllowed, bool accountPicker = false) {
  // An account mask's button puts a chosen code in place of the last
  // ";"-separated part, as in an account list.
  TInputField* field = accountPicker ? NewAccountListField(&dialog, column, line, width, uint16_t(length))
                                    : new (std::nothrow) TInputField(&dialog, column, line, width, 1, uint16_t(length));
  if (!field) return nullptr;
  // A bound field starts from an empty set, so just the listed characters can be typed; a mask
  // field keeps its usual set less the listed ones.
  if (onlyAllowed) {
    field->AllowedChars = CharSet();
    field->AllowChars(allowed, true);
  } else {
    field->AllowChars(allowed, false);
  }
  const std::string caption = LoadResString(captionId).Str();
  return dialog.AddControl(field, caption.c_str()) ? field : nullptr;
}

}  // namespace

TInputField* AddMaskField(TDialog& dialog, int column, int line, int width, uint16_t captionId, bool accountMask) {
  // The picker's button stays within the field's block, clear of a field
  // beside it.
  if (accountMask) width = std::max(1, width - kPickerButtonColumns);
  return AddField(dialog, column, line, width, kFilterMaskLength, captionId, CharSet("\"'\\"), false, accountMask);
}

TInputField* AddBoundField(TDialog& dialog, int column, int line, int width, int length, uint16_t captionId) {
  return AddField(dialog, column, line, width, length, captionId, CharSet("0123456789-+., "), true);
}

bool AddFilterDialogButtons(TDialog& dialog) {
  struct {
    uint16_t Caption, Command;
  } const buttons[] = {{14301, kCommandFilterReset}, {14133, kCommandPresetLoad}, {14135, kCommandPresetSave}};
  if (!dialog.AddStandardButtons(sbOk | sbCancel)) return false;
  for (const auto& b : buttons)
    if (!dialog.AddBarButton(TildeToAmpersand(LoadResString(b.Caption)).Str().c_str(), b.Command, 0)) return false;
  return true;
}

void ShowMoneyBound(TInputField* field, Money value, Money defaultValue) {
  // 1250 shows as "12.50".
  field->SetText(ShortStr(value == defaultValue ? std::string() : MoneyUnitsText(value)));
}

Money ReadMoneyBound(TInputField* field, Money defaultValue) {
  Money value = 0;
  return ParseHundredths(field->GetText().View(), value) ? value : defaultValue;
}

void ShowNumberBound(TInputField* field, double value, double defaultValue, double scale) {
  if (value == defaultValue) {
    field->SetText(ShortStr());
    return;
  }
  char text[40];
  // Fifteen significant digits hide the binary rounding of a double, so 1250 at scale 100 shows as
  // "12.5".
  std::snprintf(text, sizeof text, "%.15g", value / scale);
  field->SetText(ShortStr(text));
}

double ReadNumberBound(TInputField* field, double defaultValue, double scale) {
  double value = 0;
  if (!ParsePresetNumber(field->GetText().View(), value)) return defaultValue;
  // At scale 100 the bound becomes a Money first, so it is a whole count of hundredths and
  // compares cleanly with the default.
  return scale == 100 ? double(MoneyFromFloat(value)) : value * scale;
}

void ShowWholeBound(TInputField* field, int32_t value, int32_t defaultValue) {
  // Zero and negative values share the empty text with the default, so reading the field back
  // gives the default for them too.
  field->SetText(ShortStr(value == defaultValue || value <= 0 ? std::string() : std::to_string(value)));
}

int32_t ReadWholeBound(TInputField* field, int32_t defaultValue) {
  int64_t value = 0;
  if (!ParseWholeNumber(field->GetText().View(), value) || value <= 0) return defaultValue;
  // Cut off before narrowing: 3000000000 gives 2147483647 instead of wrapping to a negative bound.
  return int32_t(std::min<int64_t>(value, INT32_MAX));
}
