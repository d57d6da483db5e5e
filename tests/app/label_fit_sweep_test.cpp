// Every modal dialog that a command of the running program's main menu
// opens, every one that a command of the document window it opened opens,
// and those of the blank editor, a filled blank and a script's record list,
// caught as it is activated: each label of its statics, check boxes, radio
// buttons and group frames is measured in the dialog's font against its
// control, with the program's dialog font and with a larger bold one; the
// dialog is then cancelled. Commands that end the program, replace its
// books, change rows or start outside programs are left out.
#include <cstdio>
#include <set>

#include "app/script_programs.h"
#include "blanks/editor/blank_editor_frame.h"
#include "blanks/editor/blank_editor_openers.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/std_fonts.h"
#include "tests/ui/dialog_steps.h"
#include "tests/ui/label_fit.h"
#include "window_menu_sets_fixture.h"

using namespace window_menu_sets;

namespace {

// Commands left out, each with its reason.
const std::set<uint16_t> kNotRun = {
    24341,                                      // ends the program
    181, 182, 183,                              // backup and restore of the books
    190, 191, 198,                              // reopen or reload the books
    192,                                        // rebuilds the database files
    12104,                                      // transfers the books elsewhere
    13599, 13600, 13601, 13602, 13610, 13611,   // compile runs: progress, no dialog of their own
    13612, 13617,                               //
    12480,                                      // the outside calculator program
    50011,                                      // re-initialises the program
    50015, 50016, 50017, 50018, 50020, 50022,   // outside programs: legal reference, office, XML runner
    50023,                                      //
    24335, 24336, 24337, 24338, 24339, 24340,   // window arrangement
    172,                                        // the plug-in's file search, a window of its own
};

// Commands of document windows left out: they change or drop rows, start
// Explorer on the document's file, or compile (a run whose progress window
// the sweep would cancel).
const std::set<uint16_t> kNotRunInWindows = {24320, 24322, 24323, 24324, 24325, 171, 1020, 1012, 1017, 1022};

// The recent-file items reopen what earlier runs left in the user's lists;
// the documents they open are reached otherwise.
bool RecentFileItem(uint16_t command) {
  return (command >= 21500 && command <= 21509) || (command >= 21600 && command <= 21629);
}

struct Catcher {
  static inline std::vector<std::string> Cut;
  static inline std::set<std::string> Measured;  // titles of the dialogs measured
  static inline std::string Font;
  static inline std::string Command;

  static LRESULT CALLBACK OnActivate(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_ACTIVATE) {
      HWND window = reinterpret_cast<HWND>(wParam);
      // Dialogs in document windows are documents, not modal questions.
      if (label_fit::ClassOf(window) == "#32770" && !(GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) {
        char title[256] = {};
        GetWindowTextA(window, title, sizeof title);
        auto* dialog = dynamic_cast<TDialog*>(WindowObjectFromHandle(window));
        if (dialog && Measured.insert(title).second)
          for (const std::string& label : label_fit::CutLabels(window))
            Cut.push_back(Font + "command " + Command + ", dialog \"" + title + "\": " + label);
        // A dialog that runs as a window of its own stays, as documents do.
        if (dialog && !dialog->IsModal) return CallNextHookEx(nullptr, code, wParam, lParam);
        // A window that only informs has OK alone, and Cancel does not end it.
        TDialogButton* ok = dialog ? dialog->BarButtonWithCommand(IDOK) : nullptr;
        if (ok && ok->HWnd && !dialog->BarButtonWithCommand(IDCANCEL))
          PostMessageA(ok->HWnd, BM_CLICK, 0, 0);
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
};

int WINAPI Refuse(HWND, LPCSTR text, LPCSTR, UINT) {
  Boxes.push_back(text ? text : "");
  return IDCANCEL;
}

// Every enabled command of the menu and its popups, with its text.
void CollectCommands(HWND main, HMENU menu, std::vector<std::pair<uint16_t, std::string>>& commands) {
  SendMessageA(main, WM_INITMENUPOPUP, WPARAM(menu), 0);
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (HMENU sub = GetSubMenu(menu, i)) {
      CollectCommands(main, sub, commands);
      continue;
    }
    if (IsSeparatorItem(menu, i)) continue;
    const UINT id = GetMenuItemID(menu, i);
    if (id == UINT(-1) || (GetMenuState(menu, i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED))) continue;
    commands.emplace_back(uint16_t(id), Plain(MenuItemText(menu, i)));
  }
}

// Windows of their own a command left open (previews, viewers, panes, the
// message window) close, so that the focus goes back to the main window.
BOOL CALLBACK CloseOwnWindow(HWND window, LPARAM main) {
  if (HWND(main) == window || !IsWindowVisible(window) || (GetWindowLongA(window, GWL_STYLE) & WS_CHILD))
    return TRUE;
  auto* dialog = dynamic_cast<TDialog*>(WindowObjectFromHandle(window));
  if (dialog && !dialog->IsModal)
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
  else if (!dialog)
    SendMessageA(window, WM_CLOSE, 0, 0);
  return TRUE;
}

void CloseOwnWindows(HWND main) {
  EnumThreadWindows(GetCurrentThreadId(), &CloseOwnWindow, LPARAM(main));
  DrainMessages();
}

void CloseDocumentWindows(HWND main) {
  CloseOwnWindows(main);
  HWND client = FindWindowExA(main, nullptr, "MDICLIENT", nullptr);
  if (!client) return;
  for (int guard = 0; guard < 50; ++guard) {
    HWND child = GetWindow(client, GW_CHILD);
    if (!child) break;
    SendMessageA(client, WM_MDIDESTROY, WPARAM(child), 0);
    DrainMessages();
  }
}

}  // namespace

class LabelFitSweep : public WindowMenuSets {
 protected:
  void Run(uint16_t command, const std::string& text, const std::string& before, HWND target = nullptr) {
    Catcher::Command = before + std::to_string(command) + " \"" + text + "\"";
    std::printf("command %s\n", Catcher::Command.c_str());
    std::fflush(stdout);
    TModalDeadline limit(30000);
    SendMessageA(target ? target : main, WM_COMMAND, command, 0);
    DrainMessages();
    EXPECT_FALSE(TModalDeadline::Passed()) << Catcher::Command;
  }
  // The commands that the window with the focus adds to the menu or
  // enables there, each sent with the focus back on it.
  void SweepWindow(const std::set<uint16_t>& own, const std::string& before) {
    CloseOwnWindows(main);
    // The document window the command opened has the focus again.
    if (HWND client = FindWindowExA(main, nullptr, "MDICLIENT", nullptr))
      if (HWND active = HWND(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)); active && !IsChild(active, GetFocus()))
        SetFocus(active);
    HWND focus = GetFocus();
    if (!focus || focus == main || !IsWindowVisible(focus)) return;
    std::vector<std::pair<uint16_t, std::string>> inside;
    CollectCommands(main, GetMenu(main), inside);
    for (const auto& [command, text] : inside) {
      if (own.count(command) || kNotRun.count(command) || kNotRunInWindows.count(command) || RecentFileItem(command))
        continue;
      if (!IsWindow(focus)) break;
      SetFocus(focus);
      // The main window hands commands on to its focused document; a window
      // of its own takes them itself.
      Run(command, text, before, IsChild(main, focus) ? main : focus);
    }
  }
  void Sweep(bool large) {
    const LOGFONTA savedFont = StdFontRecs[sfDialogs];
    if (large) {
      StdFontRecs[sfDialogs].lfHeight = StdFontRecs[sfDialogs].lfHeight * 3 / 2;
      StdFontRecs[sfDialogs].lfWeight = FW_BOLD;
    }
    CreateStdFont(sfDialogs);
    Catcher::Cut.clear();
    Catcher::Measured.clear();
    Catcher::Font = large ? "large bold font, " : "";
    BoxFunction = &Refuse;
    std::vector<std::pair<uint16_t, std::string>> commands;
    CollectCommands(main, GetMenu(main), commands);
    HHOOK hook = SetWindowsHookExA(WH_CBT, &Catcher::OnActivate, nullptr, GetCurrentThreadId());
    std::set<uint16_t> own;
    for (const auto& command : commands) own.insert(command.first);
    for (const auto& [command, text] : commands) {
      if (kNotRun.count(command) || RecentFileItem(command)) continue;
      SetFocus(main);
      Run(command, text, "");
      SweepWindow(own, "command " + std::to_string(command) + ", then ");
      CloseDocumentWindows(main);
    }
    // The blank editor and a filled blank, which open from a file.
    if (TBlankEditorFrame* frame = OpenBlankEditorWindow(blank)) {
      SetFocus(frame->BlankEditor()->HWnd);
      SweepWindow(own, "the blank editor, then ");
      CloseDocumentWindows(main);
    }
    if (TViewFrame* view = OpenBlankForFilling(blank)) {
      SetFocus(view->Viewer()->HWnd);
      SweepWindow(own, "a filled blank, then ");
      CloseDocumentWindows(main);
    }
    // A script's record list, opening its record dialog to add a row and
    // to change one.
    std::string script;
    for (const std::string& line :
         {A("ОБЪЕКТ(t, ТИП_ТАБЛИЦА)"), A("t.СОЗДАТЬ(\"ITEMS\", [\"NAME\":СТРОКА:12, \"QTY\":ЧИСЛО:6])"),
          A("t.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"A\")"), A("t.ДОБАВИТЬ"),
          A("r = РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", 1, ИСТИНА, ИСТИНА, ИСТИНА, ИСТИНА; ") +
              LoadResString(17554).Str() + " = \"ADD\")",
          A("r = РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", 1, ИСТИНА, ИСТИНА, ИСТИНА, ИСТИНА; ") +
              LoadResString(17554).Str() + " = \"EDIT\")"}) {
      std::string oem = line;
      CharToOemBuffA(oem.data(), oem.data(), DWORD(oem.size()));
      script += oem + "\r\n";
    }
    WriteText(folder + "\\LISTS.SRC", script);
    Catcher::Command = "a script's record list";
    {
      TModalDeadline limit(30000);
      EXPECT_TRUE(CompileAndRunSource(main, ShortStr(folder + "\\LISTS"), ShortStr("LISTS"), true))
          << (Boxes.empty() ? "" : Boxes.back());
      EXPECT_FALSE(TModalDeadline::Passed());
    }
    UnhookWindowsHookEx(hook);
    StdFontRecs[sfDialogs] = savedFont;
    CreateStdFont(sfDialogs);
    std::printf("%zu dialogs measured\n", Catcher::Measured.size());
    for (const std::string& title : Catcher::Measured) std::printf("  measured \"%s\"\n", title.c_str());
    // The sweep reaches the dialogs of the menu, of the journal and of the
    // blank editor.
    EXPECT_GT(Catcher::Measured.size(), 20u);
    for (const char* title : {"Рабочий период", "Настройки программы", "Новая операция", "Параметры бланка",
                              "События бланка", "Свойства счёта", "Склад"})
      EXPECT_TRUE(Catcher::Measured.count(A(title))) << title;
    for (const std::string& label : Catcher::Cut) ADD_FAILURE() << label;
  }
};

TEST_F(LabelFitSweep, EveryLabelOfTheMenusDialogsFitsInTheDefaultFont) { Sweep(false); }
TEST_F(LabelFitSweep, EveryLabelOfTheMenusDialogsFitsInALargeBoldFont) { Sweep(true); }
