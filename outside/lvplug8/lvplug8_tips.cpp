// The start-up tips: the plug-in knows its tips by name, asks the program
// for each tip's state and shows the first one due, then tells the
// program that it was shown (and whether it is not to be shown again).
// Tips show only when LVPLUG8.INI beside the plug-in asks for them:
//   [Tips]  Show   1: show a tip at start-up (0 default)
#include <windows.h>

#include <string>

#include "outside/lvplug8/lvplug8.h"
#include "outside/lvplug8/lvplug8_state.h"
#include "outside/textpane3/dialog_template.h"

namespace {

struct TTip {
  const char* Name;
  const wchar_t* Text;
};

const TTip kTips[] = {
    {"tip.period", L"Отчётный период меняется командой «Рабочий период» меню «Настройка»."},
    {"tip.backup", L"Копию данных можно сделать в любой момент: меню «Файл», «Резервное копирование»."},
    {"tip.find", L"Поиск по всем файлам бланков и программ открывается сочетанием Ctrl+Shift+F."},
};

enum : WORD { kNeverAgain = 101 };

struct TShown {
  const TTip* Tip;
  bool NeverAgain = false;
};

INT_PTR CALLBACK TipProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* shown = reinterpret_cast<TShown*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        shown->NeverAgain = IsDlgButtonChecked(dialog, kNeverAgain) == BST_CHECKED;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
  }
  return FALSE;
}

bool TipsWanted() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(PluginModule(), path, MAX_PATH);
  std::string ini(path);
  ini = ini.substr(0, ini.find_last_of('\\') + 1) + "LVPLUG8.INI";
  return GetPrivateProfileIntA("Tips", "Show", 0, ini.c_str()) != 0;
}

}  // namespace

// 1 for a tip this plug-in has, 0 for a name it does not know.
extern "C" int WINAPI envWBGetTipKind(const char* name) {
  if (!name) return 0;
  for (const TTip& tip : kTips)
    if (std::string(tip.Name) == name) return 1;
  return 0;
}

// Shows the first tip whose state is 0 (never shown) or 1 (due).
extern "C" void WINAPI envWBTip(HWND owner, int(WINAPI* state)(const char*), void(WINAPI* setState)(const char*, int)) {
  if (!state || !setState || !TipsWanted()) return;
  for (const TTip& tip : kTips) {
    const int current = state(tip.Name);
    if (current != 0 && current != 1) continue;
    TShown shown{&tip};
    TDialogTemplate form(L"Совет дня", 220, 86);
    form.Item(L"STATIC", tip.Text, SS_LEFT, 7, 7, 206, 40, 0xFFFF);
    form.Item(L"BUTTON", L"Больше не показывать этот совет", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 50, 206, 10,
              kNeverAgain);
    form.Item(L"BUTTON", L"Закрыть", BS_DEFPUSHBUTTON | WS_TABSTOP, 163, 66, 50, 14, IDOK);
    DialogBoxIndirectParamW(PluginModule(), form.Get(), owner, TipProc, reinterpret_cast<LPARAM>(&shown));
    setState(tip.Name, shown.NeverAgain ? 2 : 1);
    return;
  }
}
