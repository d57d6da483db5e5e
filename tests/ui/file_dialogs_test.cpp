// The program's file dialogs, the folder chooser and the notices dialog,
// driven through Wine's real common dialogs: a thread timer finds the
// dialog by its class and acts as the user would.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/res_text.h"
#include "core/utf8_text_stream.h"
#include "outside/lvlocale/lvlocale.h"
#include "tests/blanks/dialog_answer.h"
#include "tests/ui/file_dialog_step.h"
#include "ui/file_dialogs.h"
#include "ui/folder_chooser.h"
#include "ui/notice_queue.h"
#include "ui/notices_dialog.h"
#include "window_picture.h"

namespace {

using namespace file_dialog_step;

// Opens the program's file dialogs, folder chooser and notices dialog for real and checks what
// they hand back. These calls are modal, so a DialogStep or DialogAnswer has to be set up first;
// its callback runs while the dialog is open, and the expectations on the results follow after the
// call returns. Callbacks pass their findings out through locals captured by reference. The
// fixture builds a small folder tree and makes it both the current folder and
// FileDialogStartFolder. The notices tests work without it, filling the queue and reading the text
// box of the dialog that shows it.
std::string TempFolder(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  // GetTempPathA ends its answer with a backslash, so the name is appended directly.
  std::string folder = std::string(temp) + name;
  // Fails when the folder is left from an earlier run; the result is ignored, so the old folder is
  // simply used again.
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// CREATE_ALWAYS empties a file that already exists, so reruns work. The share mode is 0, so nobody
// else could open the file until the handle is closed.
void Touch(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(file);
}

// The answer has no trailing backslash except at a drive root, so it can be compared directly with
// the fixture's start.
std::string CurrentFolder() {
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, folder);
  return folder;
}

// Asks the open explorer-style dialog which folder it shows. It has to be called from within a
// step, while the window still exists; if nothing is filled in, the result is empty.
std::string FolderOf(HWND dialog) {
  char folder[MAX_PATH] = {};
  SendMessageA(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(folder));
  return folder;
}

// GetWindowRect answers in screen coordinates. MapWindowPoints treats the RECT as two points and
// moves both into the dialog's client area, so left and top can be compared between controls
// wherever the dialog stands.
RECT RectIn(HWND dialog, HWND item) {
  RECT r{};
  GetWindowRect(item, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The file list: the template's placeholder, or the shell view itself.
HWND FileListArea(HWND dialog) {
  if (HWND area = GetDlgItem(dialog, lst1)) return area;
  return FindWindowExA(dialog, nullptr, "SHELLDLL_DefView", nullptr);
}

// TearDown leaves the folders and files on disk, so a test may also find what another one created,
// such as DATA\2024.
class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, so the locale library is loaded once for the tests of this fixture and not before
    // each of them.
    static bool localeLoaded = false;
    if (!localeLoaded) {
      LoadLibraryA(LVLOCALE_FILE_NAME);
      InitLocaleModule();
      localeLoaded = true;
    }
    // Has to be read before SetCurrentDirectoryA below, or TearDown would restore the test folder
    // instead of the former one.
    saved = CurrentFolder();
    // The parent comes first because CreateDirectoryA makes a single level at a time.
    start = TempFolder("lv_filedlg");
    TempFolder("lv_filedlg\\sub");
    TempFolder("lv_filedlg\\other");
    Touch(start + "\\here.txt");
    Touch(start + "\\other\\there.txt");
    SetCurrentDirectoryA(start.c_str());
    FileDialogStartFolder = ShortStr(start);
  }
  void TearDown() override {
    SetCurrentDirectoryA(saved.c_str());
    FileDialogStartFolder = ShortStr();
  }
  std::string saved, start;
};

// Picks a file in "other" while the current folder is start. The dialog itself would move the
// current folder there, so OpenFileDialog has to bring it back before it returns.
TEST_F(FileDialogs, BrowsingLeavesTheCurrentFolderAlone) {
  // The zeroed buffer matters: its text on entry is the name the dialog starts with.
  char file[MAX_PATH] = {};
  OPENFILENAMEA record{};
  record.lStructSize = sizeof record;
  record.lpstrFile = file;
  record.nMaxFile = MAX_PATH;
  record.lpstrFilter = "*\0*.*\0\0";
  record.Flags = OFN_EXPLORER;  // without OFN_NOCHANGEDIR the dialog moves the folder
  DialogStep step([&](HWND dialog) { ChooseName(dialog, start + "\\other\\there.txt"); });
  ASSERT_TRUE(OpenFileDialog(record));
  EXPECT_EQ(std::string(file), start + "\\other\\there.txt");
  EXPECT_EQ(CurrentFolder(), start);
}

// The answer is shortened only for the current folder: start\here.txt comes back as "here.txt",
// while start\other\there.txt keeps its full path.
TEST_F(FileDialogs, AFileInTheCurrentFolderComesBackBare) {
  struct Case {
    std::string Typed, Expected;
  } cases[] = {{start + "\\here.txt", "here.txt"}, {start + "\\other\\there.txt", start + "\\other\\there.txt"}};
  for (const Case& c : cases) {
    // Name and index are fresh in each round because RunFileDialog takes both as starting values.
    ShortStr name;
    int index = 1;
    DialogStep step([&](HWND dialog) { ChooseName(dialog, c.Typed); });
    ASSERT_TRUE(RunFileDialog(nullptr, ShortStr("open"), AddFileFilter("Text", "txt", nullptr), index,
                              fdOpenExisting, name));
    EXPECT_EQ(name.Str(), c.Expected);
  }
}

// With "sub\new.txt" the dialog has to open in start\sub although the current folder is another
// one. The file need not exist: the step reads the folder and cancels.
TEST_F(FileDialogs, RelativeNameOpensInTheStartFolder) {
  SetCurrentDirectoryA(saved.c_str());  // the start folder, not the current one, counts
  ShortStr name("sub\\new.txt");
  int index = 1;
  std::string shownFolder;
  DialogStep step([&](HWND dialog) {
    shownFolder = FolderOf(dialog);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_FALSE(RunFileDialog(nullptr, ShortStr("open"), nullptr, index, fdOpenOrCreate, name));
  // Tells a cancel by the step from a dialog that never came, which could answer false as well.
  EXPECT_TRUE(DialogStep::Ran);
  EXPECT_EQ(shownFolder, start + "\\sub");
  EXPECT_EQ(name.Str(), "sub\\new.txt") << "cancel changes nothing";
  // No step is waiting any more, so a dialog shown here would have nobody to close it.
  EXPECT_FALSE(RunFileDialog(nullptr, ShortStr("x"), nullptr, index, 4, name)) << "unknown kind: no dialog";
}

// AddFileFilter puts the new filter in front of the list it is given, so adding A, B and C yields
// C, B, A. Index 1 selects the first of them, C, and "report" becomes "report.ccc".
TEST_F(FileDialogs, FiltersShowInReverseOrderWithTheLastExtension) {
  TStringNode* filters = AddFileFilter("A", "aaa", nullptr);
  filters = AddFileFilter("B", "bbb", filters);
  filters = AddFileFilter("C", "ccc", filters);
  std::vector<std::string> shown;
  ShortStr name("report");  // relative: the dialog opens in the start folder
  int index = 1;
  // Starting at -1 makes the check on listLeft fail if the step never runs.
  int listLeft = -1, okWidth = 0;
  DialogStep step([&](HWND dialog) {
    listLeft = RectIn(dialog, FileListArea(dialog)).left;
    okWidth = RectIn(dialog, GetDlgItem(dialog, IDOK)).right - RectIn(dialog, GetDlgItem(dialog, IDOK)).left;
    HWND types = GetDlgItem(dialog, cmb1);
    int count = int(SendMessageA(types, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // CB_GETLBTEXT takes no buffer size, so a filter caption used here has to fit into 63
      // characters.
      char text[64] = {};
      SendMessageA(types, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
      shown.push_back(text);
    }
    // Comes last because it posts the OK that closes the dialog.
    ChooseName(dialog, "report");
  });
  ASSERT_TRUE(RunFileDialog(nullptr, ShortStr("save"), filters, index, fdSave, name));
  EXPECT_EQ(shown, (std::vector<std::string>{"C", "B", "A"}));
  // the dialog of the older form: no places bar left of the list
  EXPECT_GE(listLeft, 0);
  EXPECT_LT(listLeft, okWidth / 2);
  EXPECT_EQ(name.Str(), "report.ccc") << "the default extension is the first filter's";
}

// ---- the folder chooser ----

void SelectItem(HWND dialog, const std::string& text) {
  // The list view is looked for inside the lst2 control first, then directly under the shell view.
  HWND list = FindWindowExA(GetDlgItem(dialog, lst2), nullptr, "SysListView32", nullptr);
  if (!list) list = FindWindowExA(FindWindowExA(dialog, nullptr, "SHELLDLL_DefView", nullptr), nullptr,
                                  "SysListView32", nullptr);
  // A failed ASSERT leaves this helper only; the step that called it goes on and can still close
  // the dialog.
  ASSERT_NE(list, nullptr);
  LVFINDINFOA find{};
  find.flags = LVFI_STRING;
  find.psz = text.c_str();
  // Starting from -1 includes item 0 in the search. Without a match the answer is -1.
  int index = int(SendMessageA(list, LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&find)));
  ASSERT_GE(index, 0) << text;
  LVITEMA state{};
  // The mask names the bits to change; without it the state below would have no effect.
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, WPARAM(index), reinterpret_cast<LPARAM>(&state));
}

std::string FieldText(HWND dialog) {
  char text[300] = {};
  GetDlgItemTextA(dialog, kFolderPathFieldId, text, sizeof text);
  return text;
}

// BM_CLICK makes the button notify its parent just as a mouse click does, so the dialog's own
// handling is tested.
void Choose(HWND dialog) { SendMessageA(GetDlgItem(dialog, kFolderChooseButtonId), BM_CLICK, 0, 0); }

// Selects "2024" inside DATA and expects DATA\2024, both in the path field and as the answer. On
// the way the step checks the layout and a nested call.
TEST_F(FileDialogs, FolderChooserAnswersTheSelectedFolder) {
  const std::string data = TempFolder("lv_filedlg\\DATA");
  TempFolder("lv_filedlg\\DATA\\2024");
  // The "?" keeps an empty answer of the nested call apart from a call that was never made.
  std::string shown, second = "?";
  DialogStep step([&](HWND dialog) {
    const char* pictures = std::getenv("LV_SCREENSHOT_DIR");
    if (pictures && *pictures) SaveWindowPicture(dialog, std::string(pictures) + "/folder-chooser.bmp");
    for (int id : {edt1, cmb13, cmb1})
      EXPECT_FALSE(GetDlgItem(dialog, id) && IsWindowVisible(GetDlgItem(dialog, id))) << id;
    // the list starts one margin from the left (no places bar); the buttons
    // stand a margin apart below its top
    const RECT list = RectIn(dialog, FileListArea(dialog)), ok = RectIn(dialog, GetDlgItem(dialog, IDOK)),
               cancel = RectIn(dialog, GetDlgItem(dialog, IDCANCEL)),
               choose = RectIn(dialog, GetDlgItem(dialog, kFolderChooseButtonId)),
               path = RectIn(dialog, GetDlgItem(dialog, kFolderPathFieldId));
    const int margin = list.left, height = ok.bottom - ok.top;
    EXPECT_LT(margin, (ok.right - ok.left) / 2);
    // With a list at left 10 and top 40 and buttons 23 high, OK stands at 50, Cancel at 83 and the
    // choose button at 116.
    EXPECT_EQ(ok.top, list.top + margin);
    EXPECT_EQ(cancel.top, list.top + 2 * margin + height);
    EXPECT_EQ(choose.top, list.top + 3 * margin + 2 * height);
    EXPECT_EQ(choose.left, ok.left);
    EXPECT_GT(path.right, path.left);
    // Called while the first chooser is open and has to return empty at once. The timer was
    // stopped before this step began, so a second dialog would have no step to end it.
    second = BrowseForFolder(nullptr, ShortStr("again"), ShortStr(data)).Str();
    SelectItem(dialog, "2024");
    // The field is read before Choose, which closes the dialog.
    shown = FieldText(dialog);
    Choose(dialog);
  });
  EXPECT_EQ(BrowseForFolder(nullptr, ShortStr(Utf8ToAnsi("Папка данных")), ShortStr(data)).Str(), data + "\\2024");
  EXPECT_EQ(shown, data + "\\2024");
  EXPECT_EQ(second, "") << "one chooser at a time";
}

// Choosing with nothing selected answers the folder being shown, while cancel answers an empty
// string, so callers can tell the two apart.
TEST_F(FileDialogs, FolderChooserWithoutSelectionOrWithCancel) {
  const std::string data = TempFolder("lv_filedlg\\DATA");
  {
    DialogStep step([&](HWND dialog) { Choose(dialog); });
    EXPECT_EQ(BrowseForFolder(nullptr, ShortStr("x"), ShortStr(data)).Str(), data) << "nothing selected";
  }
  {
    DialogStep step([&](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(BrowseForFolder(nullptr, ShortStr("x"), ShortStr(data)).Str(), "");
  }
}

// The joined path may have at most 259 characters: 250 + 1 + 8 fits, 250 + 1 + 9 is refused and
// leaves the path as it was. An empty name succeeds without adding a backslash.
TEST(AppendPathPart, OneBackslashAndTheLimit) {
  struct Case {
    std::string Path, Name, Expected;
    bool Ok;
  } cases[] = {
      {"C:\\DATA", "2024", "C:\\DATA\\2024", true},
      {"C:\\", "DATA", "C:\\DATA", true},  // a drive root gets a single "\"
      {"C:\\DATA", "", "C:\\DATA", true},
      {std::string(250, 'a'), "123456789", std::string(250, 'a'), false},  // 260 characters
      {std::string(250, 'a'), "12345678", std::string(250, 'a') + "\\12345678", true},
  };
  for (const Case& c : cases) {
    std::string path = c.Path;
    EXPECT_EQ(AppendPathPart(path, c.Name), c.Ok) << c.Path;
    EXPECT_EQ(path, c.Expected);
  }
}

// ---- the notices dialog ----

std::string ShownNotices(bool picture = false) {
  std::string shown;
  DialogAnswer answer(IDOK, [&](TDialog& d) {
    // The cast to a reference throws if some other dialog comes up, so the text is never read from
    // the wrong type.
    auto& notices = dynamic_cast<TNoticesDialog&>(d);
    // One more than the text length, for the terminating null.
    std::vector<char> text(size_t(GetWindowTextLengthA(notices.Memo->HWnd)) + 1);
    GetWindowTextA(notices.Memo->HWnd, text.data(), int(text.size()));
    shown = text.data();
    const char* pictures = std::getenv("LV_SCREENSHOT_DIR");
    if (picture && pictures && *pictures) {
      ShowWindow(d.HWnd, SW_SHOW);
      // RDW_UPDATENOW paints the dialog and its children at once, so the picture does not catch a
      // window not yet drawn.
      RedrawWindow(d.HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
      SaveWindowPicture(d.HWnd, std::string(pictures) + "/notices.bmp");
    }
  });
  ShowQueuedNotices();
  return shown;
}

// The notices are numbered 0 to 30, so number 29 is the thirtieth and last one shown. Number 30 is
// not shown, yet it leaves the queue with the others.
TEST(NoticesDialog, ShowsThirtyOfThirtyOneNotices) {
  LoadLibraryA(LVLOCALE_FILE_NAME);
  InitLocaleModule();
  for (int i = 0; i < 31; ++i)
    QueueNotice(Utf8ToAnsi("Проводка ") + std::to_string(i) + Utf8ToAnsi(": цена не совпадает"));
  const std::string shown = ShownNotices(true);
  EXPECT_NE(shown.find(Utf8ToAnsi("Проводка 29")), std::string::npos);
  EXPECT_EQ(shown.find(Utf8ToAnsi("Проводка 30")), std::string::npos);
  EXPECT_TRUE(QueuedNotices().empty()) << "the dialog consumes the notices";
}

// The first notice has 8100 characters and the second 107, together 8207. The notice that crosses
// 8192 is still shown in full; the one after it is left out.
TEST(NoticesDialog, CountingStopsAfterEightKilobytes) {
  QueueNotice(std::string(8100, 'x'));
  QueueNotice("second\n" + std::string(100, 'y'));  // brings the count past 8192
  QueueNotice("third");
  const std::string shown = ShownNotices();
  // A bare line feed in a notice has to reach the edit control as carriage return and line feed,
  // or it would not break the line.
  EXPECT_NE(shown.find("second\r\nyyy"), std::string::npos);
  EXPECT_EQ(shown.find("third"), std::string::npos);

  // Two notices give three lines, since the first holds a break of its own. Widest comes back as
  // 20 although the longest line has three characters.
  const TNoticesText measured = MeasureNotices({"a\r\nbb", "ccc"});
  EXPECT_EQ(measured.Lines, 3);
  EXPECT_EQ(measured.Widest, 20);
  EXPECT_EQ(measured.Text, "a\r\nbb\r\nccc");
}

}  // namespace

namespace {

TEST(NoticesDialog, ALongNoticeWrapsAndShowsWhole) {
  // A start-up notice wider than the box can be.
  QueueNotice(Utf8ToAnsi("Внимание! Файл форм журналов-ордеров LV.ZOF повреждён: формы из него не прочитаны, "
                         "действуют формы по умолчанию."));
  // Both start false, so the test also fails when the callback never runs.
  bool wraps = false, whole = false;
  DialogAnswer answer(IDOK, [&](TDialog& d) {
    HWND memo = dynamic_cast<TNoticesDialog&>(d).Memo->HWnd;
    const LONG style = GetWindowLongA(memo, GWL_STYLE);
    // A multi-line edit control wraps its text only without horizontal scrolling, so either style
    // would defeat the wrapping.
    EXPECT_FALSE(style & (ES_AUTOHSCROLL | WS_HSCROLL));
    const int lines = int(SendMessageA(memo, EM_GETLINECOUNT, 0, 0));
    wraps = lines > 1;
    // The last line's top lies inside the box.
    const LRESULT last = SendMessageA(memo, EM_POSFROMCHAR, WPARAM(GetWindowTextLengthA(memo) - 1), 0);
    RECT client{};
    GetClientRect(memo, &client);
    // The high word is the signed y position: a line scrolled off the top gives, for example,
    // 0xFFF0, which is -16 as a short. An answer of -1 means there is no such character.
    whole = last != -1 && short(HIWORD(last)) >= 0 && short(HIWORD(last)) < client.bottom;
  });
  ShowQueuedNotices();
  EXPECT_TRUE(wraps);
  EXPECT_TRUE(whole);
}

}  // namespace
