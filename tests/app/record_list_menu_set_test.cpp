// A record list opened by a script in the running program puts its own
// items behind "select all" (170) of the real Edit popup while it is open:
// unmark (173) when the list may mark rows, a separator and the Enter
// toggle (174) when it may switch it; they leave while a record is edited
// and when the list closes.
#include <fstream>

#include "app/data_folders.h"
#include "app/script_programs.h"
#include "blanks/dialogs/record_list_windows.h"
#include "reports/option_list_view.h"
#include "ui/doc_window.h"
#include "window_menu_sets_fixture.h"

using namespace window_menu_sets;

namespace {

// What each list showed, read from inside its modal loop.
struct SeenList {
  std::vector<std::string> Open;     // the Edit popup while the list is open
  std::vector<std::string> Editing;  // and while its record dialog is open
  bool ToggleChecked = false;        // 174's check mark with the toggle on
  bool ToggleClearedAfter = false;   // and after 174 switched it off
};

// The check mark of 174; false where the popup has no such item.
bool ToggleChecked(HMENU menu) {
  const UINT state = GetMenuState(menu, cmListToggle, MF_BYCOMMAND);
  return state != UINT(-1) && (state & MF_CHECKED) != 0;
}

struct RecordListProbe {
  static inline HMENU Edit = nullptr;
  static inline std::vector<SeenList> Seen;
  static inline TRecordListDialog* Current = nullptr;

  static void ListShown(TDialog& dialog) {
    Current = static_cast<TRecordListDialog*>(&dialog);
    Seen.emplace_back();
    Seen.back().Open = Items(Edit);
    SetTimer(nullptr, 0, 20, &Steps);
  }
  static void EditShown(TDialog& dialog) {
    Seen.back().Editing = Items(Edit);
    PostMessageA(dialog.HWnd, WM_COMMAND, IDCANCEL, 0);
  }
  static void CALLBACK Steps(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    TRecordListWindow* list = Current->ListWindow();
    TableViewGoTo(list, 1, 0);
    SendMessageA(list->HWnd, WM_COMMAND, cmListModify, 0);
    SendMessageA(list->HWnd, kMsgCommandEnabled, cmListToggle, 0);
    Seen.back().ToggleChecked = ToggleChecked(Edit);
    SendMessageA(list->HWnd, WM_COMMAND, cmListToggle, 0);
    SendMessageA(list->HWnd, kMsgCommandEnabled, cmListToggle, 0);
    Seen.back().ToggleClearedAfter = !ToggleChecked(Edit);
    PostMessageA(Current->HWnd, WM_COMMAND, IDCANCEL, 0);
  }
};

std::string OemLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += Oem(line.c_str()) + "\r\n";
  return text;
}

}  // namespace

TEST_F(WindowMenuSets, ARecordListShowsItsSetBehindSelectAllWhileItIsOpen) {
  // The marking routine the lists declare (never run here).
  ShortStr libraries;
  GetLibraryPath(libraries);
  CreateDirectoryA(libraries.Str().c_str(), nullptr);
  const std::string handlers = libraries.Str() + "\\LISTMARK.LVL";
  WriteText(handlers, OemLines({"ПРОЦЕДУРА ЛОГИЧЕСКОЕ: Отметить(ПЕРЕМЕННАЯ ЛОГИЧЕСКОЕ: v)", "  Отметить = v",
                                "КОНЕЦ_ПРОЦЕДУРЫ"}));
  // Four lists: neither item, unmark only, the toggle only, both.
  const std::string source = folder + "\\LISTS.SRC";
  const std::string call = "РЕДАКТОР_ЗАПИСЕЙ(t, \"Склад\", 1, ИСТИНА, ИСТИНА, ИСТИНА, ИСТИНА";
  const std::string mark = ", [Ж:(\"LISTMARK\", \"Отметить\")]";
  WriteText(source, OemLines({"ОБЪЕКТ(t, ТИП_ТАБЛИЦА)", "t.СОЗДАТЬ(\"ITEMS\", [\"NAME\":СТРОКА:12])",
                              "t.ЗАДАТЬ_ПОЛЕ(\"NAME\", \"A\")", "t.ДОБАВИТЬ", "r = " + call + ")",
                              "r = " + call + mark + ")", "r = " + call + "; ПЕРЕКЛЮЧЕНИЕ = ИСТИНА)",
                              "r = " + call + mark + "; ПЕРЕКЛЮЧЕНИЕ = ИСТИНА)"}));

  RecordListProbe::Edit = edit;
  RecordListProbe::Seen.clear();
  RecordListDialogShownHook = &RecordListProbe::ListShown;
  RecordEditDialogShownHook = &RecordListProbe::EditShown;
  Boxes.clear();
  const bool ran = CompileAndRunSource(main, ShortStr(folder + "\\LISTS"), ShortStr("LISTS"), true);
  RecordListDialogShownHook = nullptr;
  RecordEditDialogShownHook = nullptr;
  EXPECT_TRUE(ran) << (Boxes.empty() ? "" : Boxes.back());
  // Closed, the lists left the popup as it was.
  EXPECT_EQ(Items(edit), plain);

  // The popup's own items with the set's behind 170.
  const auto find = std::find_if(plain.begin(), plain.end(), [](const std::string& item) {
    return item.rfind("170 ", 0) == 0;
  });
  ASSERT_NE(find, plain.end());
  auto with = [&](std::vector<std::string> own) {
    std::vector<std::string> items(plain.begin(), find + 1);
    items.insert(items.end(), own.begin(), own.end());
    items.insert(items.end(), find + 1, plain.end());
    return items;
  };
  const std::string unmark = Item(173, Locale(15366)), toggle = Item(174, Locale(15367));
  const std::vector<std::vector<std::string>> expected{
      with({}), with({unmark}), with({"-", toggle}), with({unmark, "-", toggle})};
  ASSERT_EQ(RecordListProbe::Seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const SeenList& seen = RecordListProbe::Seen[i];
    EXPECT_EQ(seen.Open, expected[i]) << "list " << i;
    // A record being edited takes the list's items out.
    EXPECT_EQ(seen.Editing, plain) << "list " << i;
    const bool toggles = i >= 2;
    EXPECT_EQ(seen.ToggleChecked, toggles) << "list " << i;
    EXPECT_TRUE(seen.ToggleClearedAfter) << "list " << i;
  }
  DeleteFileA(handlers.c_str());
  DeleteFileA(source.c_str());
}
