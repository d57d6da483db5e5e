/*
 * Checks the lock wait in the ini beside this DLL and, when it is under a second, offers a higher
 * one in a modal dialog. DllMain must have stored the module handle first, since both the ini path
 * and the dialog use it. The dialog procedure reports back through a TProposal on the caller's
 * stack, and an accepted proposal goes into a temporary script file whose name is returned.
 */
#include <windows.h>

#include <fstream>
#include <string>

#include "outside/bdesetup/bdesetup.h"
#include "outside/textpane3/dialog_template.h"

namespace {

HMODULE ThisModule = nullptr;

enum : WORD { kNoStartupCheck = 101, kHelpButton = 9 };

std::string ModuleFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(ThisModule, path, MAX_PATH);
  std::string folder(path);
  // Keeps the trailing backslash, so a file name can be appended directly.
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

struct TProposal {
  int Current;
  bool NoStartupCheck = false;
  BdeHelpCallback Help;
};

INT_PTR CALLBACK ProposalProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* proposal = reinterpret_cast<TProposal*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      // Kept in the window's user data, because later messages do not carry the pointer.
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
          // Read on cancel too, so declining the proposal can still switch off the start-up check.
          proposal->NoStartupCheck = IsDlgButtonChecked(dialog, kNoStartupCheck) == BST_CHECKED;
          EndDialog(dialog, LOWORD(wParam));
          return TRUE;
        case kHelpButton:
          if (proposal->Help) proposal->Help("LockWaitMs");
          return TRUE;
      }
  }
  return FALSE;
}

}  // namespace

extern "C" int WINAPI BDESetupDiag(HWND parent, const wchar_t* title, int flags, wchar_t* script, int scriptSize,
                                   int* resultFlag, BdeHelpCallback help) {
  const std::string ini = ModuleFolder() + "lvbde32.ini";
  // A missing file or key yields 5000, which passes the test below, so nothing is proposed.
  const int current = int(GetPrivateProfileIntA("Engine", "LockWaitMs", kProposedLockWaitMs, ini.c_str()));
  const std::wstring caption = std::wstring(title ? title : L"") + kProposalTitleSuffix;
  if (current >= kSoundLockWaitMs) {
    if (flags & 0x01)
      MessageBoxW(parent, L"Настройка ядра базы данных в порядке.", title ? title : L"", MB_OK | MB_ICONINFORMATION);
    return 0;
  }
  TProposal proposal{current, false, help};
  const std::wstring text = L"Ожидание чужой блокировки (LockWaitMs) " + std::to_wstring(current) +
                            L" мс слишком мало для работы в сети: занятые таблицы будут сразу давать ошибку. "
                            L"Предлагается " +
                            std::to_wstring(kProposedLockWaitMs) + L" мс.";
  TDialogTemplate form(caption.c_str(), 240, 100);
  form.Item(L"STATIC", text.c_str(), SS_LEFT, 7, 7, 226, 44, 0xFFFF);
  form.Item(L"BUTTON", L"Не проверять при запуске", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 56, 226, 10, kNoStartupCheck);
  form.Item(L"BUTTON", L"Применить", BS_DEFPUSHBUTTON | WS_TABSTOP, 71, 78, 50, 14, IDOK);
  form.Item(L"BUTTON", L"Отмена", BS_PUSHBUTTON | WS_TABSTOP, 127, 78, 50, 14, IDCANCEL);
  form.Item(L"BUTTON", L"Справка", BS_PUSHBUTTON | WS_TABSTOP, 183, 78, 50, 14, kHelpButton);
  const INT_PTR answer =
      DialogBoxIndirectParamW(ThisModule, form.Get(), parent, ProposalProc, reinterpret_cast<LPARAM>(&proposal));
  // Set before the answer is looked at, and never cleared here: the caller initialises it.
  if (resultFlag && proposal.NoStartupCheck) *resultFlag = 1;
  if (answer != IDOK) return 0;
  if (script && scriptSize > 0) {
    script[0] = L'\0';
    wchar_t folder[MAX_PATH] = {}, name[MAX_PATH] = {};
    // With 0 as the number, Windows picks an unused name and creates the file, which the stream
    // then reopens and fills.
    if (GetTempPathW(MAX_PATH, folder) && GetTempFileNameW(folder, L"bde", 0, name)) {
      std::ofstream(name, std::ios::binary | std::ios::trunc)
          << "[Engine]\r\nLockWaitMs=" << kProposedLockWaitMs << "\r\n";
      // The length must leave room for the nul. A name that does not fit is left out rather than
      // cut, so the buffer stays empty while the answer is still 1.
      if (int(wcslen(name)) < scriptSize) lstrcpynW(script, name, scriptSize);
    }
  }
  return 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) ThisModule = instance;
  return TRUE;
}
