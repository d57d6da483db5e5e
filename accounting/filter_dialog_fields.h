// The fields the two filter dialogs share: mask inputs that refuse the
// characters a mask may not hold, and bound inputs whose empty or
// unreadable text stands for the default bound.
#pragma once

#include <cstdint>
#include <functional>

#include "accounting/money.h"
#include "core/short_str.h"

class TDialog;
class TInputField;

// Called when a filter dialog has shown itself (the tests drive it from
// here).
extern std::function<void(TDialog&)> FilterDialogShownHook;

// Masks hold at most 63 characters and never " ' or \.
inline constexpr int kFilterMaskLength = 63;

// A field with its caption (a text id) above it; nil when it could not be
// made. An account mask has a button that picks an account.
TInputField* AddMaskField(TDialog& dialog, int column, int line, int width, uint16_t captionId,
                          bool accountMask = false);
TInputField* AddBoundField(TDialog& dialog, int column, int line, int width, int length, uint16_t captionId);

// OK, Cancel, and the reset, load and save buttons of the presets.
bool AddFilterDialogButtons(TDialog& dialog);

void ShowMoneyBound(TInputField* field, Money value, Money defaultValue);
Money ReadMoneyBound(TInputField* field, Money defaultValue);
// value shown in units of scale (a price in hundredths shows in units).
void ShowNumberBound(TInputField* field, double value, double defaultValue, double scale = 1);
double ReadNumberBound(TInputField* field, double defaultValue, double scale = 1);
// A whole bound: empty when not above 0 (or the default).
void ShowWholeBound(TInputField* field, int32_t value, int32_t defaultValue);
int32_t ReadWholeBound(TInputField* field, int32_t defaultValue);
