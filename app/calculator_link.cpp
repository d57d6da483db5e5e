// Starting the outside calculator and falling back to the built-in one.
#include "app/calculator_link.h"

#include "app/calc_dialog.h"
#include "app/shell_options.h"
#include "app/shell_services.h"
#include <cstring>

#include "core/app_ini.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "ui/application_base.h"
#include "ui/window_base.h"

// Launches the outside calculator or runs the built-in dialog in its place.
// StartExternalCalculator picks the partner window, builds the command line through
// CalcCommandLine and reports only whether the process was created. The field and command entry
// points try it first when the option is on, and use the dialog when it returns false.
uint8_t CalcFinishedInline = 1;
uint8_t ReportCalcStartFailure = 1;
ShortStr (*OutsideCalculatorFolder)() = ProgramFolder;

namespace {

constexpr uint16_t kTextStartFailed = 14610;
constexpr size_t kCommandLineMax = 255;

}  // namespace

bool ExtrCalcEnabled() { return AppIniReadBool(ShortStr("Options"), ShortStr("ExtrCalc"), false); }

std::string CalcCommandLine(HWND field, HWND partner, const std::string& initialText) {
  std::string line = kOutsideCalculatorName;
  if (!field) return line;
  line += " /d /o /m /s /r=" + std::to_string(int32_t(reinterpret_cast<intptr_t>(field))) +
          " /p=" + std::to_string(int32_t(reinterpret_cast<intptr_t>(partner))) + " /i=" + initialText;
  // The initial text stands last, so an overlong line normally loses the end of that text and
  // keeps the switches.
  if (line.size() > kCommandLineMax) line.resize(kCommandLineMax);
  return line;
}

bool StartExternalCalculator(HWND field, const std::string& initialText) {
  HWND partner = nullptr;
  if (field) {
    partner = MainWindowHandle();
    if (!partner || !IsWindowEnabled(partner)) partner = GetParent(field);
    // Without a live partner window nothing is started, and the caller falls back to the dialog.
    if (!partner || !IsWindow(partner)) return false;
  }
  const std::string program = OutsideCalculatorFolder().Str() + "\\" + kOutsideCalculatorName;
  // The switches follow the name; the program itself goes by full path.
  std::string line = "\"" + program + "\"" + CalcCommandLine(field, partner, initialText).substr(std::strlen(kOutsideCalculatorName));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  // Closing the handles does not end the process; nothing here waits for it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool OpenCalculatorForField(TWindowBase* field, ShortStr& text, int maxLength) {
  // Stays 0 if the outside program takes over; the dialog path sets it back to 1 once the dialog
  // has returned.
  CalcFinishedInline = 0;
  if (ExtrCalcEnabled() && field && StartExternalCalculator(field->HWnd, text.Str())) return false;
  // The dialog edits a copy, so cancelling leaves the caller's text as it was.
  ShortStr result = text;
  const bool confirmed = RunCalcDialog(field ? field->Parent : nullptr, result, 255, true);
  CalcFinishedInline = 1;
  // With maxLength 5, "1234.56" becomes "1234."; a negative maxLength counts as 0 and gives an
  // empty text.
  if (confirmed) text = ShortStr(result.Str().substr(0, size_t(std::max(0, maxLength))));
  return confirmed;
}

void RunFreeCalculator() {
  ShortStr text("0.");
  RunCalcDialog(nullptr, text, 255, false);
}

void OpenCalculator() {
  if (ExtrCalcEnabled()) {
    if (StartExternalCalculator(nullptr, {})) return;
    if (ReportCalcStartFailure) {
      ShowErrorBox(nullptr, LoadResString(kTextStartFailed).Str() + " " + kOutsideCalculatorName);
      // Later failures open the built-in dialog without a message.
      ReportCalcStartFailure = 0;
    }
  }
  RunFreeCalculator();
}
