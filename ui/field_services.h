// The outside helpers that dialog fields call: the calculator, the account
// chooser and the account lookup live in subsystems above the framework.
// Each entry is nil until its subsystem fills it in; a nil entry shows the
// notice that the service is not part of this build yet.
#pragma once

#include <cstdint>

#include "core/short_str.h"

class TDialog;
class TWindowBase;

struct FieldServices {
  // Runs the calculator over an edit window's text (a dialog field or an
  // in-place editor's edit; at most maxLength characters); true with a new
  // text.
  bool (*OpenCalculatorForField)(TWindowBase* edit, ShortStr& text, int maxLength) = nullptr;
  // The account chooser: true when the user chose a code (written to code).
  bool (*SelectAccount)(TDialog* dialog, const ShortStr& title, ShortStr& code, bool requireLeaf) = nullptr;
  // Looks an account up: 0 no such account, 1 found, 2 found with
  // sub-accounts.
  int (*FindAccount)(const ShortStr& code) = nullptr;
};
extern FieldServices FieldHelpers;
