// The running program with one extension action of each window kind, a
// blank and a library in its data folder, and the Edit popup of its main
// menu read item by item: the fixture of the window menu set tests.
#pragma once

#include "script/runtime/script_messages.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/accounting_app.h"
#include "app/command_switches.h"
#include "app/config_file.h"
#include "app/ext_actions.h"
#include "app/menu_operations.h"
#include "app/program_block.h"
#include "app/shell_options.h"
#include "app/startup_sequence.h"
#include "app/window_menu_sets.h"
#include "blanks/archive/byte_stream.h"
#include "blanks/model/blank_model.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "ui/application_base.h"
#include "ui/message_pumps.h"
#include "ui/window_base.h"
#include "menu_test_support.h"
#include "tests/ui/window_picture.h"
#include "test_data_folder.h"

namespace window_menu_sets {

using namespace menu_test;


// A menu's items as "id text", "-" for a separator and "> caption" for a
// submenu; mnemonic marks left out.
inline std::string Plain(std::string text) {
  std::erase(text, '&');
  std::erase(text, '~');
  return text;
}

inline std::vector<std::string> Items(HMENU menu) {
  std::vector<std::string> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (GetSubMenu(menu, i))
      items.push_back("> " + Plain(MenuItemText(menu, i)));
    else if (IsSeparatorItem(menu, i))
      items.push_back("-");
    else
      items.push_back(std::to_string(GetMenuItemID(menu, i)) + " " + Plain(MenuItemText(menu, i)));
  }
  return items;
}

inline std::string Item(int command, const std::string& text) { return std::to_string(command) + " " + Plain(text); }
inline std::string Locale(uint16_t id, const char* keys = "") {
  std::string text = LoadResString(id).Str();
  if (const size_t at = text.find("%s"); at != std::string::npos) text.erase(at, 2);
  return Plain(text) + (*keys ? "\t" + std::string(keys) : "");
}

// The Edit popup shown while a window has the focus, or a dialog a command
// opened, caught by a timer inside its modal loop: saved as a picture into
// the folder LV_SCREENSHOT_DIR names, then closed.
inline std::string CaughtPicture;
inline std::string CaughtCaption;
inline void CALLBACK CatchPopup(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (const char* folder = std::getenv("LV_SCREENSHOT_DIR"); folder && *folder)
    SaveWindowPicture(GetDesktopWindow(), std::string(folder) + "\\" + CaughtPicture);
  EndMenu();
}
inline void CALLBACK CatchDialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = GetActiveWindow();
  if (dialog == nullptr || dialog == MainWindowHandle()) return;  // not open yet
  KillTimer(nullptr, id);
  char caption[256] = {};
  GetWindowTextA(dialog, caption, sizeof caption);
  CaughtCaption = caption;
  SaveDialogPictureIfAsked(dialog, CaughtPicture.c_str());
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}
inline void SaveEditPopupPictureIfAsked(HWND window, const char* name) {
  const char* folder = std::getenv("LV_SCREENSHOT_DIR");
  if (!folder || !*folder) return;
  CaughtPicture = name;
  SetFocus(window);
  SetTimer(nullptr, 0, 300, &CatchPopup);
  ShowEditPopupMenu(window, POINT{200, 150});
  SetFocus(nullptr);
}
// The caption of the modal dialog the command opens in the window.
inline std::string DialogOfCommand(HWND window, uint16_t command, const char* picture) {
  CaughtPicture = picture;
  CaughtCaption.clear();
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, &CatchDialog);
  SendMessageA(window, WM_COMMAND, command, 0);
  KillTimer(nullptr, timer);
  return CaughtCaption;
}


class WindowMenuSets : public ::testing::Test {
 protected:
  void SetUp() override {
    Boxes.clear();
    savedBox = BoxFunction;
    BoxFunction = &RecordBox;
    test_data::AnswerLogInsWithTheDefaultUser();
    ShellSettings = TShellSettings{};
    folder = test_data::CopyDefaultFolder("lv_window_menu_sets");
    SetCommandArguments({"/DB:" + folder});
    StartOutcome outcome;
    app = TAccountingApp::Create(outcome);
    ASSERT_NE(app, nullptr);
    ASSERT_FALSE(app->StartFailed);
    main = MainWindowHandle();
    edit = TopPopupAt(FindTopPopupHolding(24320, 24320));
    ASSERT_NE(edit, nullptr);
    plain = Items(edit);
    // One action of each window kind.
    ini = folder + "\\ACTIONS.INI";
    WriteText(ini, "[HozOpExtActions]\r\nMenuText1=Journal\r\nCommand1=JMACRO\r\n"
                   "[PlanScExtActions]\r\nMenuText1=Chart\r\nCommand1=CMACRO\r\n"
                   "[BlankViewExtActions]\r\nMenuText1=View\r\nCommand1=VMACRO\r\n"
                   "[BlankEditExtActions]\r\nMenuText1=Blank\r\nCommand1=BMACRO\r\nAccel1=F11\r\n"
                   "[SourceTextExtActions]\r\nMenuText1=Source\r\nCommand1=SMACRO\r\nAccel1=F12\r\n");
    LoadExtActionTables(ShortStr(ini));
    // The program's own editors, not the outside one.
    ShellSettings.ProgramOptions.OptionFlags |= kOptionOwnTextEditor;
    TBlankModel model;
    model.Header.Title.SetText("Demo");
    model.Lines.assign(3, TTextLine(""));
    model.Formulae = {TTextLine("x = 1")};
    TByteStream out;
    ASSERT_FALSE(model.StoreBinary(out));
    blank = folder + "\\DEMO.BLW";
    WriteText(blank, std::string(out.Bytes().begin(), out.Bytes().end()));
    library = folder + "\\DEMO.LVL";
    WriteText(library, "x = 1\r\n");
    source = folder + "\\DEMO.SRC";
    WriteText(source, "x = 1\r\n");
    operations = folder + "\\DEMO.TOP";
    WriteText(operations, "x = 1\r\n");
  }
  void TearDown() override {
    if (app) {
      app->RequestClose(kCloseQuietly | kCloseNoSaveConfig);
      RunApplication(app, StartOutcome::Started);
    }
    ShortStr saved;
    ConfigFilePath(saved);
    DeleteFileA(saved.Str().c_str());
    DeleteFileA(ini.c_str());
    LoadExtActionTables(ShortStr(ini));
    ShellSettings = TShellSettings{};
    SetCommandArguments({});
    BoxFunction = savedBox;
    test_data::RemoveFolder(folder);
  }
  // The window's items while it has the focus, behind the popup's own
  // (less those it takes out); after the focus went, the popup is as it
  // was.
  std::vector<std::string> ItemsWhileFocused(HWND window, size_t takenOut = 0) {
    SetFocus(window);
    std::vector<std::string> items = Items(edit);
    SetFocus(nullptr);
    EXPECT_EQ(Items(edit), plain);
    const size_t own = plain.size() - takenOut;
    if (items.size() < own) return {"fewer items than the popup's own"};
    return std::vector<std::string>(items.begin() + long(own), items.end());
  }
  // The whole Edit popup while the window has the focus, and the items of
  // its submenu with the caption (empty when there is none).
  std::vector<std::string> PopupWhileFocused(HWND window) {
    SetFocus(window);
    std::vector<std::string> items = Items(edit);
    SetFocus(nullptr);
    return items;
  }
  std::vector<std::string> SubmenuWhileFocused(HWND window, const std::string& caption) {
    SetFocus(window);
    std::vector<std::string> items;
    for (int i = 0; i < GetMenuItemCount(edit); ++i)
      if (HMENU sub = GetSubMenu(edit, i); sub && Plain(MenuItemText(edit, i)) == caption) items = Items(sub);
    SetFocus(nullptr);
    return items;
  }
  // The popup and its submenu "Дополнительно" while the window has the
  // focus, against the set written by hand (tests of the editors' sets).
  void ExpectTheSetByHand(HWND window, int set, bool undo);
  // The items a set of the number inserts with the state, for comparison.
  std::vector<std::string> ItemsOfSet(int number, const TMenuSetState& state, size_t takenOut) {
    SetFocus(nullptr);  // no window's own set in the popup
    std::unique_ptr<TExtActionMenu> set = CreateWindowMenuSet(number, main, state);
    set->Activate();
    std::vector<std::string> items = Items(edit);
    set.reset();
    return std::vector<std::string>(items.begin() + long(plain.size() - takenOut), items.end());
  }
  // A failing macro is reported in a box, or in the script message window
  // where the program can show one.
  bool BoxNamed(const std::string& call) {
    for (const std::string& box : Boxes)
      if (box.find(call) != std::string::npos) return true;
    for (const TScriptMessage* message : ScriptMessages().Messages)
      if (std::string(message->TextView()).find(call) != std::string::npos) return true;
    return false;
  }
  static void Close(HWND frame) {
    SendMessageA(frame, WM_CLOSE, 0, 0);
    DrainMessages();
  }

  TAccountingApp* app = nullptr;
  HWND main = nullptr;
  HMENU edit = nullptr;
  std::vector<std::string> plain;
  std::string folder, ini, blank, library, source, operations;
  MessageBoxFunction savedBox = nullptr;
};


}  // namespace window_menu_sets
