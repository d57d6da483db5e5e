// Reporting helpers shared by the built-in families.
#pragma once

#include <cstdint>

#include "core/short_str.h"

class TScriptContext;

// The run-time error of a text id.
void ReportBuiltinError(TScriptContext* run, std::uint16_t textId);
// The run-time error of a text id, a blank and more text.
void ReportBuiltinError(TScriptContext* run, std::uint16_t textId, const ShortStr& more);

constexpr std::uint16_t TextNotANumber1 = 14636;
constexpr std::uint16_t TextNotANumber2 = 14637;
constexpr std::uint16_t TextBadDate = 14638;
constexpr std::uint16_t TextLogOfNonPositive = 14639;
// An account the chart of accounts did not take.
constexpr std::uint16_t TextAccountNotStored = 22158;
// Stops the run after the current statement, quietly (the user said so).
void StopRun(TScriptContext* run);

// Decimals outside -9..9 (texts 14652 and 14653 with the bounds).
void ReportDecimalsRange(TScriptContext* run);

constexpr std::uint16_t TextDecimalsRange = 14652;
constexpr std::uint16_t TextDecimalsRangeTo = 14653;
