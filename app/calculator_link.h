// The calculator of number fields and of the calculator command: the
// outside program LVCALC32.EXE when [Options] ExtrCalc asks for it, else
// the built-in calculator dialog.
#pragma once

#include <windows.h>

#include <string>

#include "core/short_str.h"

class TWindowBase;

// 1 when the last calculator call for a field finished before returning
// (the built-in dialog); 0 while the outside calculator works for a field.
extern uint8_t CalcFinishedInline;
// The failure to start the outside calculator from the command is shown
// once a run.
extern uint8_t ReportCalcStartFailure;

inline constexpr const char* kOutsideCalculatorName = "LVCALC32.EXE";
// The folder the outside calculator starts from: the program's own (tests
// name another).
extern ShortStr (*OutsideCalculatorFolder)();

bool ExtrCalcEnabled();
// "LVCALC32.EXE /d /o /m /s /r=<field> /p=<partner> /i=<text>" cut to 255
// characters; the name alone without a field.
std::string CalcCommandLine(HWND field, HWND partner, const std::string& initialText);
// Starts the outside calculator from the program's folder (by full path, so
// that no other folder's program answers). With a field, the partner that
// answers its questions is the main window, or the field's parent while a
// modal dialog disables the main window. False when nothing started.
bool StartExternalCalculator(HWND field, const std::string& initialText);
// The field's calculator: false at once when the outside calculator took
// over (it writes the result into the field itself); else the built-in
// dialog's answer with the result cut to maxLength.
bool OpenCalculatorForField(TWindowBase* field, ShortStr& text, int maxLength);
// The built-in dialog without a field: no insert button, "0." to start.
void RunFreeCalculator();
