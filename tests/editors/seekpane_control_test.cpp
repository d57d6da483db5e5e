// The find control stand-in through the program's binding: the search over
// folders in each code page, busy while it runs, providers called on the
// thread that made the environment, the open callback of a picked line, the
// find dialog and the settings block, with mutated settings and files.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "editors/seekpane_binding.h"
#include "tests/editors/find_test_support.h"
#include "tests/ui/window_picture.h"

namespace {

// Calls tells a callback that never ran from one that ran with empty names.
struct TPicked {
  std::wstring File, Place;
  int Calls = 0;
} Picked;

// A null place or a null field is noted as an empty string, so it shows up as a failed comparison
// and not as a crash.
int WINAPI RecordPick(void*, const TSeekFoundPlace* place) {
  ++Picked.Calls;
  Picked.File = place && place->File ? place->File : L"";
  Picked.Place = place && place->Place ? place->Place : L"";
  return 0;
}
// The property is set from the address of a pointer, so the callback needs a variable of its own;
// at namespace scope it outlives any pane.
SeekOpenProc PickCell = &RecordPick;

class SeekPaneControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadOutsideModules();
    // The order is fixed: the environment is made from the library, and the pane's record carries
    // the environment's handle. The pane is then made known to the environment as its place for
    // results.
    lib_ = TSeekPaneLib::Create(SEEKPANE3_FILE_NAME);
    ASSERT_NE(lib_, nullptr);
    env_ = TFindEnv::Create(*lib_);
    ASSERT_NE(env_, nullptr);
    const RECT rect{40, 40, 640, 240};
    TSeekPaneRecord record{nullptr, &rect, L"Результаты поиска", 0, env_->Handle()};
    pane_ = TFindOutput::Create(*lib_, record);
    ASSERT_NE(pane_, nullptr);
    // Properties are passed by the address of a value, so the handle is first put in a local
    // variable.
    void* handle = pane_->Handle();
    ASSERT_TRUE(env_->SetProp(kSeekEnvResultsPane, &handle));
    ASSERT_TRUE(pane_->GetProp(kSeekPaneWindow, &window_));
    const wchar_t* folder = start_.c_str();
    env_->SetProp(kSeekEnvFolder, &folder);
    Picked = TPicked{};
  }
  void TearDown() override {
    // Reverse of the order in SetUp: the pane was made with the environment's handle, and both
    // came from the library, which therefore goes last.
    pane_.reset();
    env_.reset();
    lib_.reset();
  }

  void AddCategory(const wchar_t* key, const wchar_t* mask, const std::string& folders, int32_t codePage,
                   uint32_t flags, const TSeekProvider* provider = nullptr) {
    // Widened char by char, which is right only while the scratch path is ASCII.
    const std::wstring wideFolders(folders.begin(), folders.end());
    TSeekCategory record{L"Категория", mask, wideFolders.c_str(), key, codePage, provider, flags};
    uint32_t result = 0;
    ASSERT_TRUE(env_->Event(kSeekAddCategory, &record, &result));
    EXPECT_EQ(result, 1u);
  }
  // True means that the search has started, not that it is done; the results can be read after
  // WaitIdle.
  bool Silent(const wchar_t* pattern, const wchar_t* key, uint32_t options) {
    TSeekSilentRequest request{pattern, key, 0, 0, options, 1};
    return env_->GoSilentFind(request);
  }
  bool Busy() {
    // Starts as 1, so a property that was not written reads as busy and cannot be taken for a
    // finished search.
    uint32_t busy = 1;
    EXPECT_TRUE(env_->GetProp(kSeekEnvBusy, &busy));
    return busy != 0;
  }
  // Waits by pumping messages on the test's own thread; the end of a search is taken there, and so
  // are the calls to a provider.
  void WaitIdle() { ASSERT_TRUE(PumpUntil([&] { return !Busy(); })); }

  std::wstring start_ = L"C:\\";
  std::unique_ptr<TSeekPaneLib> lib_;
  std::unique_ptr<TFindEnv> env_;
  std::unique_ptr<TFindOutput> pane_;
  HWND window_ = nullptr;
};

TEST_F(SeekPaneControlTest, SilentFindReadsEachCodePageAndSubfoldersAndIsBusyUntilTheEnd) {
  TScratchFolder dir;
  // The match is on the second line, after a comment, so the pane must show A.LVL(2). КОНЕЦ on the
  // third line must not be shown.
  dir.Write("A.LVL", Encoded(L"// заголовок\r\nПРОЦЕДУРА Итог(x)\r\nКОНЕЦ\r\n", 866));
  dir.Write("B.LVL", Encoded(L"процедура итог2()\nконец", 0));                 // UTF-16 with its mark
  dir.Write("SUB\\C.LVL", Encoded(L"\r\n\r\nПРОЦЕДУРА ИТОГ3", 866));
  dir.Write("D.TXT", Encoded(L"ПРОЦЕДУРА Итог(x)", 866));                      // not of the mask
  // One category covers both the 866 files and the UTF-16 one, so the mark in B.LVL has to win
  // over the category's code page. The mask is in lower case and the names in upper case.
  AddCategory(L"lib", L"*.lvl", dir.Path(), 2, 0x10001);

  ASSERT_TRUE(Silent(L"*ПРОЦЕДУРА*ИТОГ*", L"lib", 62));
  // Nothing has taken the end of the find yet: a second one is refused.
  EXPECT_TRUE(Busy());
  EXPECT_FALSE(Silent(L"*ИТОГ*", L"lib", 62));
  WaitIdle();

  const auto lines = PaneLines(window_);
  EXPECT_TRUE(IsWindowVisible(window_));
  UpdateWindow(window_);
  SaveWindowPicture(window_, "find_results_pane.bmp");
  const std::wstring folder(dir.Path().begin(), dir.Path().end());
  EXPECT_NE(FindShownLine(lines, folder + L"\\A.LVL(2): ПРОЦЕДУРА Итог(x)"), -1);
  EXPECT_NE(FindShownLine(lines, folder + L"\\B.LVL(1): процедура итог2()"), -1);
  EXPECT_NE(FindShownLine(lines, folder + L"\\SUB\\C.LVL(3): ПРОЦЕДУРА ИТОГ3"), -1);
  EXPECT_EQ(FindShownLine(lines, L"D.TXT"), -1);
  EXPECT_EQ(FindShownLine(lines, L"КОНЕЦ"), -1);
  ASSERT_FALSE(lines.empty());
  // The summary is the last line of the pane. Finding its beginning at position 0 leaves the rest
  // of its text free.
  EXPECT_EQ(lines.back().Text.rfind(L"Найдено строк: 3,", 0), 0u) << lines.back().Text;
  EXPECT_EQ(lines.back().Attribute, 1);
}

TEST_F(SeekPaneControlTest, PickedLineHandsItsFileAndPlaceToTheOpenCallback) {
  TScratchFolder dir;
  // Only the second line has the word, in another case and after other text. The search runs
  // without wildcards, so this also checks a match inside a line.
  dir.Write("NOTES.TXT", Encoded(L"один\r\nдва слова\r\nтри", 1251));
  AddCategory(L"text", L"*.txt", dir.Path(), -1, 0x10000);
  ASSERT_TRUE(pane_->SetProp(kSeekPaneOpenCallback, &PickCell));
  ASSERT_TRUE(Silent(L"СЛОВА", L"text", kSeekOptionIgnoreCase));
  WaitIdle();
  const auto lines = PaneLines(window_);
  const int found = FindShownLine(lines, L"NOTES.TXT(2)");
  ASSERT_NE(found, -1);

  PickPaneLine(window_, found);
  EXPECT_EQ(Picked.Calls, 1);
  const std::string notes = dir.File("NOTES.TXT");
  // The callback gets the full path, and the line number as text.
  EXPECT_EQ(Picked.File, std::wstring(notes.begin(), notes.end()));
  EXPECT_EQ(Picked.Place, L"2");
  PickPaneLine(window_, int(lines.size()) - 1);  // the summary names no file
  EXPECT_EQ(Picked.Calls, 1);
}

// A provider over three texts per file that notes the thread it runs on.
struct TProviderLog {
  // Set in ProviderOpen alone, so it tells which thread made the last open.
  DWORD Thread = 0;
  int Opens = 0, Closes = 0;
  std::wstring Key;
  uint32_t Flags = 0;
} ProviderLog;
// One for each opened file: made in ProviderOpen, handed back by the control in each call and
// deleted in ProviderClose. At is the index of the current text; 3 means that all three are read.
struct TProviderContext {
  int At = 0;
};
// The first and third texts match "альфа" without regard to case; the second must stay out of the
// results.
const wchar_t* const kProviderTexts[] = {L"альфа", L"бета", L"гамма АЛЬФА"};

void* WINAPI ProviderOpen(const TSeekOpenRequest* request) {
  ProviderLog.Thread = GetCurrentThreadId();
  ++ProviderLog.Opens;
  ProviderLog.Key = request->Key;
  ProviderLog.Flags = request->Flags;
  return new TProviderContext;
}
// Counted so that the test can match closes against opens; an open without its close would leak
// the context.
void WINAPI ProviderClose(void* context) {
  ++ProviderLog.Closes;
  delete static_cast<TProviderContext*>(context);
}
// Just question 1 is answered by position; any other gets FALSE. The end comes when At reaches 3,
// which also keeps ProviderTextW inside the array.
BOOL WINAPI ProviderAtEnd(void* context, int question) {
  return question == 1 && static_cast<TProviderContext*>(context)->At >= 3;
}
// Numbered from 1: At 0 gives "Текст:1". The expected lines hold only if the place is asked before
// the text is stepped over, as after that At is 1 and the first text would be shown as "Текст:2".
int WINAPI ProviderPlace(void* context, wchar_t* buffer, int size) {
  const std::wstring place = L"Текст:" + std::to_wstring(static_cast<TProviderContext*>(context)->At + 1);
  lstrcpynW(buffer, place.c_str(), size);
  return int(place.size());
}
// Fills the narrow slot of the table and gives no text; the results must come through
// ProviderTextW.
int WINAPI ProviderTextA(void*, int, char*, int) { return 0; }
int WINAPI ProviderTextW(void* context, int step, wchar_t* buffer, int size) {
  auto* c = static_cast<TProviderContext*>(context);
  lstrcpynW(buffer, kProviderTexts[c->At], size);
  const int length = lstrlenW(buffer);
  // Only step 2 moves on. Other steps copy the same text again, so it can be looked at without
  // being used up.
  if (step == 2) ++c->At;
  return length;
}
const TSeekProvider kProvider{-1, ProviderOpen, ProviderClose, ProviderAtEnd, ProviderPlace, ProviderTextA,
                              ProviderTextW};

TEST_F(SeekPaneControlTest, ProviderFilesAreReadOnTheThreadThatMadeTheEnvironment) {
  TScratchFolder dir;
  // The file's own bytes do not hold the pattern, so a found line can come only from the provider.
  dir.Write("FORM.BLW", "not text");
  ProviderLog = TProviderLog{};
  AddCategory(L"blank", L"*.blw", dir.Path(), 1, 1, &kProvider);
  ASSERT_TRUE(Silent(L"альфа", L"blank", kSeekOptionIgnoreCase));
  WaitIdle();
  // SetUp made the environment on this same thread, so the current thread is the one expected.
  EXPECT_EQ(ProviderLog.Thread, GetCurrentThreadId());
  EXPECT_EQ(ProviderLog.Opens, 1);
  EXPECT_EQ(ProviderLog.Closes, 1);
  EXPECT_EQ(ProviderLog.Key, L"blank");
  EXPECT_EQ(ProviderLog.Flags, 1u);
  const auto lines = PaneLines(window_);
  // The provider's place stands in the brackets where text files have a line number.
  EXPECT_NE(FindShownLine(lines, L"FORM.BLW(Текст:1): альфа"), -1);
  EXPECT_NE(FindShownLine(lines, L"FORM.BLW(Текст:3): гамма АЛЬФА"), -1);
  EXPECT_EQ(FindShownLine(lines, L"бета"), -1);
}

TEST_F(SeekPaneControlTest, ProviderTableWithoutItsMarkerIsRefused) {
  // A copy, so the shared table keeps its marker for the other tests.
  TSeekProvider unmarked = kProvider;
  unmarked.Marker = 0;
  TSeekCategory record{L"Бланки", L"*.blw", L"C:\\", L"blank", 1, &unmarked, 1};
  uint32_t result = 0;
  // Here the event itself fails, while a damaged settings block lets the event succeed and reports
  // 0 in its result.
  EXPECT_FALSE(env_->Event(kSeekAddCategory, &record, &result));
}

// The dialog is driven from a timer inside its modal loop.
struct TDialogAnswer {
  std::wstring Text;
  int Category = 0;
  // True ends the dialog with IDOK, false with IDCANCEL.
  bool Press = true;
  // Shows that the dialog really came up and was answered by the timer.
  bool Seen = false;
} DialogAnswer;

// Runs from the dialog's own message loop. While the dialog is not yet visible it returns and
// leaves the timer running, so the next tick tries again.
void CALLBACK AnswerFindDialog(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = FindWindowW(L"#32770", SEEKPANE3_FIND_DIALOG_TITLE);
  if (dialog == nullptr || !IsWindowVisible(dialog)) return;
  // Stopped before anything is filled in, so a later tick cannot answer the dialog twice.
  KillTimer(nullptr, id);
  DialogAnswer.Seen = true;
  SetDlgItemTextW(dialog, 101, DialogAnswer.Text.c_str());
  SendDlgItemMessageW(dialog, 102, CB_SETCURSEL, WPARAM(DialogAnswer.Category), 0);
  // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the notice a user's choice would cause
  // is sent by hand.
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(102, CBN_SELCHANGE), LPARAM(GetDlgItem(dialog, 102)));
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  SaveWindowPicture(dialog, "find_dialog.bmp");
  // Posted, not sent, so this function can finish before the dialog handles the button and closes.
  PostMessageW(dialog, WM_COMMAND, DialogAnswer.Press ? IDOK : IDCANCEL, 0);
}

TEST_F(SeekPaneControlTest, FindDialogSearchesTheChosenCategoryAndCancelStartsNothing) {
  TScratchFolder dir, other;
  dir.Write("ONE.SRC", Encoded(L"ВЫВОД(\"Привет\")", 866));
  other.Write("TWO.TXT", Encoded(L"вывод другой", 1251));
  AddCategory(L"src", L"*.src", dir.Path(), 2, 0x10001);
  AddCategory(L"text", L"*.txt", other.Path(), -1, 0x10000);

  // Category 1 is the second one added, "text" over the other folder, so TWO.TXT must be found and
  // ONE.SRC must not.
  DialogAnswer = TDialogAnswer{L"вывод", 1, true};
  // Set before GoFind, which does not return until the dialog closes. Without a window the system
  // picks the timer's id and passes it to the callback.
  SetTimer(nullptr, 0, 50, AnswerFindDialog);
  EXPECT_TRUE(env_->GoFind());
  EXPECT_TRUE(DialogAnswer.Seen);
  WaitIdle();
  auto lines = PaneLines(window_);
  EXPECT_NE(FindShownLine(lines, L"TWO.TXT(1): вывод другой"), -1);
  EXPECT_EQ(FindShownLine(lines, L"ONE.SRC"), -1);

  DialogAnswer = TDialogAnswer{L"вывод", 0, false};
  SetTimer(nullptr, 0, 50, AnswerFindDialog);
  EXPECT_FALSE(env_->GoFind());
  EXPECT_FALSE(Busy());
}

// Asks twice: an empty block gets the size in Needed, then a block of that size is filled. The
// answer is cleared in between, so Result can only come from the second call.
std::vector<uint8_t> SavedSettings(const TFindEnv& env) {
  TSeekBlock query{nullptr, 0};
  TSeekSaveResult answer{};
  EXPECT_TRUE(env.Event(kSeekSaveSettings, &query, &answer));
  std::vector<uint8_t> block(answer.Needed);
  TSeekBlock data{block.data(), uint32_t(block.size())};
  answer = TSeekSaveResult{};
  EXPECT_TRUE(env.Event(kSeekSaveSettings, &data, &answer));
  EXPECT_EQ(answer.Result, 1u);
  return block;
}

// The block is taken by value because the record needs a writable pointer. The result starts as 7,
// neither taken (1) nor refused (0), so a result left unwritten is noticed.
uint32_t LoadSettings(const TFindEnv& env, std::vector<uint8_t> block) {
  TSeekBlock data{block.data(), uint32_t(block.size())};
  uint32_t result = 7;
  EXPECT_TRUE(env.Event(kSeekLoadSettings, &data, &result));
  return result;
}

// "SKP3", version 1, options, two texts: "итог" and "lib".
std::vector<uint8_t> SampleSettings() {
  // Numbers are stored low byte first: version at byte 4, options at 6, count of texts at 10,
  // length of the first text at 12. The damage cases rely on these places.
  std::vector<uint8_t> b = {'S', 'K', 'P', '3', 1, 0, 0x0A, 0, 0, 0, 2, 0, 4, 0};
  // Lengths count characters, not bytes: "итог" has length 4 and takes 8 bytes, with no NUL after
  // it. The whole sample is 14 + 8 + 2 + 6 = 30 bytes.
  for (wchar_t c : std::wstring(L"итог")) b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8));
  b.insert(b.end(), {3, 0, 'l', 0, 'i', 0, 'b', 0});
  return b;
}

TEST_F(SeekPaneControlTest, SettingsBlockReadsBackEqualAndRefusesDamagedBlocks) {
  const std::vector<uint8_t> sample = SampleSettings();
  ASSERT_EQ(LoadSettings(*env_, sample), 1u);
  EXPECT_EQ(SavedSettings(*env_), sample);

  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Each case spoils one thing. For example 0xFF at byte 12 claims 255 characters, or 510 bytes,
  // in a block of 30, and the two bytes at 10 claim 65535 texts.
  const Case cases[] = {
      {"wrong magic", [](auto& b) { b[0] = 'X'; }},
      {"cut in a text", [](auto& b) { b.resize(b.size() - 1); }},
      {"a byte too many", [](auto& b) { b.push_back(0); }},
      {"text longer than the block", [](auto& b) { b[12] = 0xFF; }},
      {"too many texts", [](auto& b) { b[10] = 0xFF, b[11] = 0xFF; }},
      {"version 0", [](auto& b) { b[4] = 0; }},
      {"empty", [](auto& b) { b.clear(); }},
  };
  for (const auto& c : cases) {
    // A fresh copy each time, so damages do not add up.
    std::vector<uint8_t> block = sample;
    c.damage(block);
    EXPECT_EQ(LoadSettings(*env_, block), 0u) << c.what;
    EXPECT_EQ(SavedSettings(*env_), sample) << c.what << ": a refused block changes nothing";
  }
  // A null pointer with a size of 10: the size must not be believed, and the event still succeeds
  // with result 0.
  TSeekBlock none{nullptr, 10};
  uint32_t result = 7;
  EXPECT_TRUE(env_->Event(kSeekLoadSettings, &none, &result));
  EXPECT_EQ(result, 0u);
}

TEST_F(SeekPaneControlTest, MutatedSettingsBlocksNeverBreakTheControl) {
  // A fixed seed gives the same blocks in each run, so a failure can be repeated.
  std::mt19937 random(44);
  const std::vector<uint8_t> sample = SampleSettings();
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> block = sample;
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits; ++e) {
      switch (random() % 3) {
        case 0: block[random() % block.size()] = uint8_t(random()); break;
        // The new size runs from 0 to the present size, so a block can become empty here.
        case 1: block.resize(random() % (block.size() + 1)); break;
        default: block.insert(block.begin() + long(random() % (block.size() + 1)), uint8_t(random())); break;
      }
      // The next edit may take a remainder by the block's size, which must not be zero.
      if (block.empty()) block.push_back(0);
    }
    const uint32_t result = LoadSettings(*env_, block);
    // An edited block may still be valid, so either verdict is right; any other value is not.
    ASSERT_TRUE(result == 0 || result == 1);
    // Whatever was taken saves as a block that reads back.
    ASSERT_EQ(LoadSettings(*env_, SavedSettings(*env_)), 1u);
  }
}

TEST_F(SeekPaneControlTest, MutatedFilesInEachEncodingAreSearchedToTheEnd) {
  TScratchFolder dir;
  std::mt19937 random(4401);
  const std::wstring text = L"ПРОЦЕДУРА Проба(а, б)\r\n  ВЫВОД(\"строка\")\r\nКОНЕЦ\r\n";
  // The same text in five forms. The last puts a big-endian UTF-16 mark before 1251 bytes, so the
  // mark and the content disagree.
  const std::string bases[] = {Encoded(text, 1251), Encoded(text, 866), Encoded(text, 0),
                               "\xEF\xBB\xBF" + Encoded(text, CP_UTF8), "\xFE\xFF" + Encoded(text, 1251)};
  int files = 0;
  for (const std::string& base : bases)
    for (int i = 0; i < 12; ++i) {
      std::string bytes = base;
      // Copy i gets i + 1 edits, from 1 to 12. One edit in four, on average, cuts the file short;
      // the others change a byte. An emptied file stays empty.
      for (int e = 0; e < 1 + i; ++e) {
        if (random() % 4 == 0 && !bytes.empty())
          bytes.resize(random() % bytes.size());
        else if (!bytes.empty())
          bytes[random() % bytes.size()] = char(random());
      }
      dir.Write("F" + std::to_string(files++) + ".TXT", bytes);
    }
  dir.Write("ODD.TXT", "\xFF\xFE\x41");  // a UTF-16 mark and half a character
  // Both categories cover the same files and differ in code page, so each damaged file is read in
  // two ways.
  AddCategory(L"any", L"*.txt", dir.Path(), -1, 0x10000);
  AddCategory(L"dos", L"*.txt", dir.Path(), 2, 0x10000);
  for (const wchar_t* key : {L"any", L"dos"}) {
    ASSERT_TRUE(Silent(L"*О*", key, kSeekOptionIgnoreCase | kSeekOptionWildcards)) << key;
    WaitIdle();
    const auto lines = PaneLines(window_);
    ASSERT_FALSE(lines.empty());
    // Five forms by 12 copies make 60 files, and ODD.TXT makes 61. The summary has to name that
    // number, so no file may stop the search.
    EXPECT_NE(lines.back().Text.find(std::to_wstring(files + 1)), std::wstring::npos) << lines.back().Text;
  }
}

}  // namespace
