// The blank choosers in the running program: sections as folders, one
// window per mode, opening a blank to fill, Esc, and renaming a folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/accounting_app.h"
#include "app/command_line_documents.h"
#include "app/config_file.h"
#include "app/data_folders.h"
#include "app/ext_actions.h"
#include "app/main_window.h"
#include "app/menu_command_field.h"
#include "app/menu_files.h"
#include "app/menu_operations.h"
#include "app/program_block.h"
#include "app/shell_options.h"
#include "app/startup_sequence.h"
#include "blanks/batch/batch_run.h"
#include "blanks/blank_services.h"
#include "blanks/chooser/blank_chooser.h"
#include "blanks/chooser/blank_search_dialog.h"
#include "blanks/chooser/blank_select_dialog.h"
#include "blanks/dialogs/blank_file_dialog.h"
#include "blanks/dialogs/blank_params_dialog.h"
#include "blanks/list/blank_files.h"
#include "core/message_box.h"
#include "reports/ext_action_hooks.h"
#include "core/res_text.h"
#include "core/list_nodes.h"
#include "core/text_ops.h"
#include "ui/input_fields.h"
#include "blanks/archive/byte_stream.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "blanks/viewer/viewing_machine.h"
#include <fstream>
#include "tests/blanks/dialog_answer.h"
#include "script/runtime/compiled_program.h"
#include "tests/ui/file_dialog_step.h"
#include "tests/ui/window_picture.h"

namespace {

std::vector<std::string> ChooserBoxes;
bool BoxAnswerYes = false;
// The style of the last question (Yes and No) asked.
UINT ChooserQuestionStyle = 0;
int WINAPI RecordChooserBox(HWND, LPCSTR text, LPCSTR, UINT type) {
  ChooserBoxes.emplace_back(text ? text : "");
  if ((type & MB_TYPEMASK) == MB_YESNO) ChooserQuestionStyle = type;
  if ((type & MB_TYPEMASK) == MB_YESNO || (type & MB_TYPEMASK) == MB_YESNOCANCEL) return BoxAnswerYes ? IDYES : IDNO;
  return IDOK;
}

void DrainMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// The frame query a viewing machine's window answers (kViewFrameAnswer).
constexpr UINT kViewFrameQuery = 2029;
constexpr UINT kFileOpenQuery = WM_USER + 1009;

class BlankChooserShell : public ::testing::Test {
 protected:
  void SetUp() override {
    ChooserBoxes.clear();
    savedBox = BoxFunction;
    BoxFunction = &RecordChooserBox;
    ShellSettings = TShellSettings{};
    ShortStr target;
    ConfigFilePath(target);
    DeleteFileA(target.Str().c_str());
    StartOutcome outcome;
    app = TAccountingApp::Create(outcome);
    ASSERT_NE(app, nullptr);
    ASSERT_FALSE(app->StartFailed);
    ChooserBoxes.clear();
  }
  void TearDown() override {
    if (app) {
      app->RequestClose(kCloseQuietly);
      RunApplication(app, StartOutcome::Started);
      app = nullptr;
    }
    DrainMessages();
    BoxFunction = savedBox;
  }
  HWND Client() { return app->MainFrame()->ClientWnd->HWnd; }
  TAccountingApp* app = nullptr;
  MessageBoxFunction savedBox = nullptr;
};

}  // namespace

// The chooser of blanks to fill: sections as folders (Отчеты:Квартал and
// Отчеты:Год give one), a second open brings the same window forward,
// Enter on a blank fills it, Esc inside a folder climbs out and closes the
// chooser only at the top. Renaming a folder in the edit chooser rewrites
// the sections of the blanks in it.
TEST_F(BlankChooserShell, ListsSectionsOpensBlanksAndRenamesAFolder) {
  ShortStr folder;
  ASSERT_TRUE(GetBlankPath(0, folder));
  CreateDirectoryA(folder.Str().c_str(), nullptr);
  struct Sample {
    const char* file;
    const char* title;
    const char* section;
  };
  const Sample samples[] = {{"CH_Q.BLW", "\xCD\xC4\xD1", "\xCE\xF2\xF7\xE5\xF2\xFB:\xCA\xE2\xE0\xF0\xF2\xE0\xEB"},
                            {"CH_Y.BLW", "\xC1\xE0\xEB\xE0\xED\xF1", "\xCE\xF2\xF7\xE5\xF2\xFB:\xC3\xEE\xE4"}};
  std::vector<std::string> paths;
  for (const Sample& sample : samples) {
    TBlankParams params = NewBlankParams(sample.section);
    params.Title = sample.title;
    paths.push_back(folder.Str() + "\\" + sample.file);
    ASSERT_TRUE(WriteNewBlankFile(paths.back(), params));
  }
  RefreshBlankLists();
  ChooseBlankToFill();
  DrainMessages();
  TBlankChooserFrame* frame = OpenBlankChooser(kChooserView);
  ASSERT_NE(frame, nullptr);
  ChooseBlankToFill();  // the open one again
  int choosers = 0;
  for (HWND child = GetWindow(Client(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    choosers += SendMessageA(child, kMsgViewChooserQuery, 0, 0) == 666;
  EXPECT_EQ(choosers, 1);
  TBlankChooser* chooser = frame->Chooser();
  const std::string reports = "\xCE\xF2\xF7\xE5\xF2\xFB";  // Отчеты
  int reportsRow = -1;
  for (int row = 0; row < chooser->RowCount(); ++row)
    if (IsFolder(chooser->Rows[size_t(row)]) && RowText(chooser->Rows[size_t(row)]) == reports) {
      EXPECT_EQ(reportsRow, -1) << "one folder for both sections";
      reportsRow = row;
    }
  ASSERT_GE(reportsRow, 0);
  SaveDialogPictureIfAsked(frame->HWnd, "blank_chooser.bmp");
  TableViewGoTo(chooser, 0, reportsRow);
  SetFocus(chooser->HWnd);
  SendMessageA(chooser->HWnd, WM_KEYDOWN, VK_RETURN, 0);
  DrainMessages();
  EXPECT_EQ(TableViewLevel(chooser), 1);
  ASSERT_EQ(chooser->RowCount(), 2);
  EXPECT_EQ(std::string(chooser->GetTitle().Str()).find(reports) != std::string::npos, true);
  int quarterRow = RowText(chooser->Rows[0]) == "\xCD\xC4\xD1" ? 0 : 1;
  TableViewGoTo(chooser, 0, quarterRow);
  SendMessageA(chooser->HWnd, WM_KEYDOWN, VK_RETURN, 0);
  DrainMessages();
  int viewers = 0;
  for (HWND child = GetWindow(Client(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (SendMessageA(child, kViewFrameQuery, 0, 0) == kViewFrameAnswer) {
      ++viewers;
      // The filled blank is titled by its blank, and is no blank editor.
      char caption[64] = {};
      GetWindowTextA(child, caption, sizeof caption);
      EXPECT_STREQ(caption, samples[0].title);
      EXPECT_EQ(SendMessageA(child, kFileOpenQuery, 2, reinterpret_cast<LPARAM>(paths[0].c_str())), 0);
    }
  EXPECT_EQ(viewers, 1);
  // Esc inside the folder climbs out; at the top it closes the chooser.
  const HWND frameHandle = frame->HWnd;
  SendMessageA(chooser->HWnd, WM_KEYDOWN, VK_ESCAPE, 0);
  DrainMessages();
  ASSERT_TRUE(IsWindow(frameHandle));
  EXPECT_EQ(TableViewLevel(chooser), 0);
  SendMessageA(chooser->HWnd, WM_KEYDOWN, VK_ESCAPE, 0);
  DrainMessages();
  EXPECT_FALSE(IsWindow(frameHandle));

  // The edit chooser, with sections as a tree, renames the folder Квартал
  // inside Отчеты.
  ShellSettings.ProgramOptions.InterfaceFlags |= 0x04;
  TBlankChooserFrame* edit = OpenBlankChooser(kChooserEdit);
  ASSERT_NE(edit, nullptr);
  TBlankChooser* list = edit->Chooser();
  const std::string target = reports + ":\xCA\xE2\xE0\xF0\xF2\xE0\xEB";  // Отчеты:Квартал
  ASSERT_TRUE(list->GoToSection(&reports, true));
  int folderRow = -1;
  for (int row = 0; row < list->RowCount(); ++row)
    if (IsFolder(list->Rows[size_t(row)]) && std::get<TBlankSectionItem>(list->Rows[size_t(row)]).SectionPath == target)
      folderRow = row;
  ASSERT_GE(folderRow, 0);
  TableViewGoTo(list, 0, folderRow);
  {
    DialogAnswer answer(IDOK, [](TDialog& dialog) {
      HWND field = GetNextDlgTabItem(dialog.HWnd, nullptr, FALSE);
      SetWindowTextA(field, "\xCF\xEE\xEB\xF3\xE3\xEE\xE4\xE8\xE5");  // Полугодие
    });
    uint16_t command = 130;
    list->DoCommand(command);
    EXPECT_TRUE(answer.Seen);
  }
  auto renamed = ReadBlankListItem(paths[0]);
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(BlankPartText(renamed->Header), reports + ":\xCF\xEE\xEB\xF3\xE3\xEE\xE4\xE8\xE5");
  EXPECT_EQ(BlankPartText(ReadBlankListItem(paths[1])->Header), reports + ":\xC3\xEE\xE4") << "the other folder stays";
  EXPECT_TRUE(ChooserBoxes.empty());

  // The search: a text without "*" is found anywhere in the title, in any
  // case; OK picks the blank and the chooser goes to its folder and row.
  TableViewGoTo(list, 0, 0);
  while (TableViewLevel(list) > 0) TableViewLeaveLevel(list);
  {
    DialogAnswer answer(IDOK, [](TDialog& dialog) {
      auto& find = dynamic_cast<TFindBlankDialog&>(dialog);
      find.TextField->SetText(ShortStr("zzz"));
      find.Relayout();
      find.Search();
      EXPECT_FALSE(find.CanClose()) << "nothing found, nothing to pick";
      find.TextField->SetText(ShortStr("\xed\xe4\xf1"));  // "ндс"
      find.Relayout();
      find.Search();
      ASSERT_EQ(find.Found.size(), 1u);
      EXPECT_TRUE(find.CanClose());
      SaveDialogPictureIfAsked(find.HWnd, "blank_search.bmp");
    });
    uint16_t command = 24326;
    list->DoCommand(command);
    EXPECT_TRUE(answer.Seen);
  }
  ASSERT_TRUE(list->CurrentSection.has_value());
  EXPECT_EQ(*list->CurrentSection, reports + ":\xCF\xEE\xEB\xF3\xE3\xEE\xE4\xE8\xE5");
  ASSERT_NE(list->CurrentBlankRow(), nullptr);
  EXPECT_EQ(list->CurrentBlankRow()->Title, "\xCD\xC4\xD1");

  // An extension action runs over the current blank's file, section and title.
  {
    static std::vector<std::string> given;
    static int kind = -1;
    const TReportExtActions saved = ReportExtActions;
    ReportExtActions.RunOverTexts = [](int k, uint16_t, const std::vector<std::string>& texts) {
      kind = k;
      given = texts;
      return true;
    };
    uint16_t action = 47450;
    list->DoCommand(action);
    EXPECT_EQ(action, 0);
    EXPECT_EQ(kind, kBlankChooserExtActionKind);
    EXPECT_EQ(given, (std::vector<std::string>{"CH_Q.BLW", reports + ":\xCF\xEE\xEB\xF3\xE3\xEE\xE4\xE8\xE5",
                                               "\xCD\xC4\xD1"}));
    ReportExtActions = saved;
  }

  // 1021 writes the blank list as XML under the name chosen.
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string xml = std::string(temp) + "LV_CHOOSER_LIST";
  DeleteFileA((xml + ".XML").c_str());
  {
    using namespace file_dialog_step;
    DialogStep step([&](HWND dialog) { ChooseName(dialog, xml); });
    uint16_t command = 1021;
    list->DoCommand(command);
    EXPECT_TRUE(DialogStep::Ran);
  }
  EXPECT_NE(GetFileAttributesA((xml + ".XML").c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileA((xml + ".XML").c_str());
  for (const std::string& path : paths) DeleteFileA(path.c_str());
}

// ---- the archive window of the chooser's archive mode

#include "blanks/archive/blank_archive.h"
#include "blanks/archive_window/archive_window.h"
#include "blanks/list/blank_opening.h"

namespace {

std::unique_ptr<TArchiveRecord> Record(const std::string& number, const std::string& inn, const std::string& city,
                                       int time) {
  auto record = std::make_unique<TArchiveRecord>();
  record->Date = 46000;
  record->Time = time;
  record->Values.push_back(TFieldValue::CreateText("NUM", {TTextLine(number)}));
  record->Values.push_back(TFieldValue::CreateText("INN", {TTextLine(inn)}));
  record->Values.push_back(TFieldValue::CreateText("CITY", {TTextLine(city)}));
  return record;
}

}  // namespace

// Identifiers 1, 3 and 5 give the columns key, 3 and 5; column 2 sorts by
// identifier 5; a block of rows deletes exactly those records; a record a
// peer changed meanwhile is not deleted and the list is read again.
TEST_F(BlankChooserShell, ArchiveWindowColumnsSortAndSharedDeletes) {
  ShortStr blanks, archives;
  ASSERT_TRUE(GetBlankPath(0, blanks));
  ASSERT_TRUE(GetArchivePath(0, archives));
  CreateDirectoryA(blanks.Str().c_str(), nullptr);
  CreateDirectoryA(archives.Str().c_str(), nullptr);
  const std::string blank = blanks.Str() + "\\TAXFORM.BLW";
  const std::string archive = archives.Str() + "\\TAX.2024.BAR";
  TBlankParams params = NewBlankParams("");
  params.Archive = "TAX.2024.BAR";
  params.MainIdent = "NUM";
  params.Idents[1] = "INN";
  params.Idents[3] = " CITY ";
  params.IdentFlags = 0;
  ASSERT_TRUE(WriteNewBlankFile(blank, params));
  DeleteFileA(archive.c_str());
  {
    auto file = TBlankArchive::Create(archive);
    ASSERT_NE(file, nullptr);
    const char* cities[] = {"Orel", "Anapa", "Tula", "Kursk", "Omsk"};
    for (int i = 0; i < 5; ++i) {
      auto record = Record("N" + std::to_string(i), "I" + std::to_string(i), cities[i], 100 + i);
      ASSERT_TRUE(file->Append(*record, false));
    }
  }
  auto item = ReadBlankListItem(blank);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(OpenBlankByMode(*item, 2));
  DrainMessages();
  TArchiveWindow* window = nullptr;
  for (HWND child = GetWindow(Client(), GW_CHILD); child && !window; child = GetWindow(child, GW_HWNDNEXT))
    if (auto* frame = dynamic_cast<TTableWindow*>(WindowObjectFromHandle(child)))
      window = dynamic_cast<TArchiveWindow*>(frame->View);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->SettingsBase(), "TAX");
  ASSERT_EQ(window->RowCount(), 5);
  auto cells = [&](int row) {
    std::vector<std::string> texts;
    TStringValueNode* list = window->RowItems(row);
    for (TListNode* node = list; node; node = node->Next)
      texts.emplace_back(HeapStrView(static_cast<TStringValueNode*>(node)->Text));
    ListFreeAll(list);
    return texts;
  };
  EXPECT_EQ(cells(kHeaderRow), (std::vector<std::string>{"NUM", "INN", "CITY"}));
  window->SortColumn = 2;
  TableViewReload(window);
  std::vector<std::string> order;
  for (int row = 0; row < window->RowCount(); ++row) order.push_back(cells(row)[2]);
  EXPECT_EQ(order, (std::vector<std::string>{"Anapa", "Kursk", "Omsk", "Orel", "Tula"}));

  // Rows 2 to 4 (Kursk, Omsk, Orel) go, whatever their places in the file.
  window->AnchorColumn = 0;
  window->AnchorRow = 1;
  window->EndColumn = 0;
  window->EndRow = 3;
  TableViewGoTo(window, 0, 3);
  window->AnchorRow = 1;
  window->EndRow = 3;
  ASSERT_TRUE(TableViewHasBlock(window));
  BoxAnswerYes = true;
  ChooserQuestionStyle = 0;
  uint16_t command = 24323;
  window->DoCommand(command);
  EXPECT_EQ(ChooserQuestionStyle & MB_DEFMASK, UINT(MB_DEFBUTTON2)) << "Enter keeps the records";
  order.clear();
  for (int row = 0; row < window->RowCount(); ++row) order.push_back(cells(row)[2]);
  EXPECT_EQ(order, (std::vector<std::string>{"Anapa", "Tula"}));

  // A peer replaces the record of the current row: it is not deleted.
  TableViewClearBlock(window);
  TableViewGoTo(window, 0, 0);
  {
    auto peer = TBlankArchive::Create(archive);
    ASSERT_NE(peer, nullptr);
    for (int n = 0; n < peer->RecordCount(); ++n) {
      ASSERT_FALSE(peer->GoTo(n));
      auto stored = peer->ReadCurrent();
      if (stored && stored->Values[2]->DisplayText().Str() == "Anapa") {
        ASSERT_TRUE(peer->DeleteCurrent());
        break;
      }
    }
    auto again = Record("N9", "I9", "Anapa", 999);
    ASSERT_TRUE(peer->Append(*again, false));
  }
  ChooserBoxes.clear();
  ChooserQuestionStyle = 0;
  command = 24323;
  window->DoCommand(command);
  EXPECT_EQ(ChooserQuestionStyle & MB_DEFMASK, UINT(MB_DEFBUTTON2)) << "Enter keeps the record";
  ASSERT_FALSE(ChooserBoxes.empty());
  EXPECT_EQ(ChooserBoxes.back(), LoadResString(10386).Str());
  EXPECT_EQ(TBlankArchive::Create(archive)->RecordCount(), 2) << "the peer's record stays";
  EXPECT_EQ(window->RowCount(), 2);
  BoxAnswerYes = false;

  // An empty archive shows no window: the blank opens to be filled.
  SendMessageA(GetParent(window->HWnd), WM_CLOSE, 0, 0);
  DrainMessages();
  ASSERT_TRUE(TBlankArchive::Create(archive)->Clear());
  ASSERT_FALSE(OpenBlankByMode(*item, 2));
  DrainMessages();
  int archiveWindows = 0, viewers = 0;
  for (HWND child = GetWindow(Client(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (auto* frame = dynamic_cast<TTableWindow*>(WindowObjectFromHandle(child)))
      archiveWindows += dynamic_cast<TArchiveWindow*>(frame->View) != nullptr;
    viewers += SendMessageA(child, kViewFrameQuery, 0, 0) == kViewFrameAnswer;
  }
  EXPECT_EQ(archiveWindows, 0);
  EXPECT_EQ(viewers, 1);
  DeleteFileA(archive.c_str());
  DeleteFileA(blank.c_str());
}

namespace {

TDialog* continueQuestion = nullptr;
void CALLBACK ClickYes(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (TDialogButton* yes = continueQuestion->BarButtonWithCommand(IDYES)) PostMessageA(yes->HWnd, BM_CLICK, 0, 0);
}

}  // namespace

// The command line's compile request over the blank folder: blanks with
// code compile through their compile-only frames (their programs where
// compiled programs go), one failing; the chooser's compile command takes
// the blanks of the current folder row.
TEST_F(BlankChooserShell, BlanksCompileFromTheCommandLineAndTheChooser) {
  ShortStr folder, programs;
  ASSERT_TRUE(GetBlankPath(0, folder));
  CreateDirectoryA(folder.Str().c_str(), nullptr);
  GetCompiledProgramFolder(programs);
  CreateDirectoryA(programs.Str().c_str(), nullptr);
  auto write = [&](const char* file, const char* section, const char* formula) {
    TBlankModel model;
    model.Header.Title.SetText(file);
    model.Header.Part.SetText(section);
    model.Formulae.emplace_back(formula);
    BlankSetUsesCompiler(model.Header, true);
    auto field = std::make_unique<TFieldElement>(&model, 10, 1, 12, 1);
    field->FieldKind = kFieldInput;
    field->IsInput = 1;
    field->InputType = kInputNumber;
    FieldSetSource(*field, "Sum");
    FieldSetIdent(*field, "Sum", 0);
    model.Elements.push_back(std::move(field));
    const std::string path = folder.Str() + "\\" + file + ".BLW";
    TByteStream out;
    EXPECT_FALSE(model.StoreBinary(out));
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(out.Bytes().data()), std::streamsize(out.Bytes().size()));
    ShortStr compiled;
    GetCompiledProgramPath(ShortStr(path), compiled);
    DeleteFileA(compiled.Str().c_str());
    return compiled.Str();
  };
  const std::string good = write("BT_GOOD", "Batch:One", "Sum = Sum + 1");
  const std::string bad = write("BT_BAD", "Batch:Two", "Sum = = 1");
  RefreshBlankLists();
  RunCompileRequest(ShortStr("{NOBREAK}:BT_*.blw"));
  EXPECT_EQ(BatchTotals.Success, 1);
  EXPECT_EQ(BatchTotals.Errors, 1);
  EXPECT_NE(GetFileAttributesA(good.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(bad.c_str()), INVALID_FILE_ATTRIBUTES);

  // The edit chooser on the folder row "Batch" compiles both blanks below it.
  DeleteFileA(good.c_str());
  TBlankChooserFrame* frame = OpenBlankChooser(kChooserEdit);
  ASSERT_NE(frame, nullptr);
  TBlankChooser* chooser = frame->Chooser();
  int batchRow = -1;
  for (int row = 0; row < chooser->RowCount(); ++row)
    if (IsFolder(chooser->Rows[size_t(row)]) && RowText(chooser->Rows[size_t(row)]) == "Batch") batchRow = row;
  ASSERT_GE(batchRow, 0);
  TableViewGoTo(chooser, 0, batchRow);
  // The failed blank's question is answered Yes once it shows.
  BatchContinueShownHook = [](TDialog& dialog) {
    continueQuestion = &dialog;
    SetTimer(nullptr, 0, 20, &ClickYes);
  };
  ChooserBoxes.clear();
  SendMessageA(chooser->HWnd, WM_COMMAND, 1015, 0);
  DrainMessages();
  BatchContinueShownHook = nullptr;
  EXPECT_EQ(BatchTotals.Success, 1);
  EXPECT_EQ(BatchTotals.Errors, 1);
  ASSERT_FALSE(ChooserBoxes.empty());  // the summary
  EXPECT_NE(GetFileAttributesA(good.c_str()), INVALID_FILE_ATTRIBUTES);
  PostMessageA(frame->HWnd, WM_CLOSE, 0, 0);
  DrainMessages();
  for (const char* file : {"BT_GOOD.BLW", "BT_BAD.BLW"}) DeleteFileA((folder.Str() + "\\" + file).c_str());
  DeleteFileA(good.c_str());
  RefreshBlankLists();
}

// The browse button of a menu entry for a blank: the developer's chooser in
// a selection dialog, where Enter on a blank row is the choice (the blank
// does not open) and nothing can be edited, added or deleted.
TEST_F(BlankChooserShell, MenuEntryBlankIsChosenInASelectionDialog) {
  ShortStr folder;
  ASSERT_TRUE(GetBlankPath(0, folder));
  CreateDirectoryA(folder.Str().c_str(), nullptr);
  const std::string title = "\xC2\xFB\xE1\xEE\xF0";  // Выбор
  TBlankParams params = NewBlankParams("");
  params.Title = title;
  const std::string path = folder.Str() + "\\SEL_A.BLW";
  ASSERT_TRUE(WriteNewBlankFile(path, params));
  RefreshBlankLists();
  bool editing = true, selectedAll = false;
  LRESULT query = 0;
  DialogAnswer answer(IDCANCEL, [&](TDialog& d) {
    TBlankChooser* chooser = BlankSelectChooser(d);
    ASSERT_NE(chooser, nullptr);
    // A blank without a section stands in the folder of the temporary one.
    ASSERT_GE(chooser->RowCount(), 1);
    ASSERT_TRUE(chooser->IsFolderRow(0));
    ASSERT_TRUE(TableViewEnterLevel(chooser, 0));
    int row = -1;
    for (int r = 0; r < chooser->RowCount() && row < 0; ++r)
      if (!IsFolder(chooser->Rows[size_t(r)]) && RowText(chooser->Rows[size_t(r)]) == title) row = r;
    ASSERT_GE(row, 0);
    TableViewGoTo(chooser, 0, row);
    editing = chooser->CommandEnabled(cmEditRow) || chooser->CommandEnabled(cmNewRow) ||
              chooser->CommandEnabled(cmDeleteSelection);
    query = SendMessageA(GetParent(chooser->HWnd), kMsgEditChooserQuery, 0, 0);
    // A command without a control handle reaches the list inside.
    SendMessageA(GetParent(chooser->HWnd), WM_COMMAND, cmSelectAll, 0);
    selectedAll = TableViewHasBlock(chooser);
    TableViewClearBlock(chooser);
    TableViewGoTo(chooser, 0, row);
    SaveDialogPictureIfAsked(d.HWnd, "blank_select_dialog.bmp");
    SendMessageA(chooser->HWnd, WM_KEYDOWN, VK_RETURN, 0);
  });
  TMenuCommandChoice choice;
  EXPECT_TRUE(BrowseMenuCommand(nullptr, kMenuOpenArchive, choice));
  ASSERT_TRUE(answer.Seen);
  EXPECT_EQ(answer.Title, LoadResString(14887).Str());
  EXPECT_EQ(answer.HelpContext, 4209);
  EXPECT_FALSE(editing);
  EXPECT_EQ(query, 666);
  EXPECT_TRUE(selectedAll);
  EXPECT_EQ(_stricmp(choice.Command.c_str(), "SEL_A.BLW"), 0) << choice.Command;
  EXPECT_EQ(choice.Caption, title);
  DrainMessages();
  for (HWND child = GetWindow(Client(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    EXPECT_NE(SendMessageA(child, kViewFrameQuery, 0, 0), kViewFrameAnswer) << "no blank opened";
  DeleteFileA(path.c_str());
  RefreshBlankLists();
}

namespace {

std::string g_pickedBlank;
std::string g_openFilter;
bool PickBlankFile(OPENFILENAMEA& request, bool) {
  g_openFilter.clear();
  for (const char* part = request.lpstrFilter; part && *part; part += std::strlen(part) + 1)
    g_openFilter += std::string(part) + "|";
  if (g_pickedBlank.empty()) return false;
  lstrcpynA(request.lpstrFile, g_pickedBlank.c_str(), int(request.nMaxFile));
  return true;
}

}  // namespace

// The setup menu's command asks for a blank file and opens it in the blank
// editor; a file that is no blank is reported and nothing opens.
TEST_F(BlankChooserShell, TheOpenBlankFileCommandOpensTheEditor) {
  ShortStr folder;
  ASSERT_TRUE(GetBlankPath(0, folder));
  CreateDirectoryA(folder.Str().c_str(), nullptr);
  const std::string blank = folder.Str() + "\\OPENED.BLW", foreign = folder.Str() + "\\FOREIGN.BLW";
  ASSERT_TRUE(WriteNewBlankFile(blank, NewBlankParams("")));
  std::ofstream(foreign, std::ios::binary) << "not a blank at all";
  const BlankFileDialogRunner saved = RunBlankFileDialog;
  RunBlankFileDialog = &PickBlankFile;
  // The editor's frame answers the file query for its blank; a viewer's
  // frame would answer its own query too.
  auto editorOf = [&](const std::string& path) -> HWND {
    for (HWND child = GetWindow(Client(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      if (SendMessageA(child, kViewFrameQuery, 0, 0) != kViewFrameAnswer &&
          SendMessageA(child, kFileOpenQuery, 2, reinterpret_cast<LPARAM>(path.c_str())) == 666)
        return child;
    return nullptr;
  };
  struct Case {
    std::string Picked;
    bool Opens;
    size_t Boxes;
  } const cases[] = {{"", false, 0}, {foreign, false, 1}, {blank, true, 0}};
  for (const Case& c : cases) {
    ChooserBoxes.clear();
    g_pickedBlank = c.Picked;
    SendMessageA(app->MainFrame()->HWnd, WM_COMMAND, 13545, 0);
    DrainMessages();
    EXPECT_EQ(ChooserBoxes.size(), c.Boxes) << c.Picked;
    if (!c.Picked.empty()) EXPECT_EQ(editorOf(c.Picked) != nullptr, c.Opens) << c.Picked;
  }
  RunBlankFileDialog = saved;
  EXPECT_NE(g_openFilter.find("*.blw"), std::string::npos);
  if (HWND editor = editorOf(blank)) SendMessageA(editor, WM_CLOSE, 0, 0);
  DrainMessages();
  DeleteFileA(blank.c_str());
  DeleteFileA(foreign.c_str());
}

// The edit chooser's commands and extension actions stand in the main menu's
// Edit popup while its list has the focus, and go with the focus; the view
// chooser adds none.
TEST_F(BlankChooserShell, TheEditChoosersMenuItemsFollowTheListsFocus) {
  // the choosers open only over a blank folder that is there
  ShortStr folder;
  ASSERT_TRUE(GetBlankPath(0, folder));
  CreateDirectoryA(folder.Str().c_str(), nullptr);
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  const std::string ini = std::string(temp) + "lv_chooser_actions.ini";
  std::ofstream(ini, std::ios::binary) << "[" << ExtActionSection(2)
                                       << "]\r\nMaxCount=1\r\nMenuText1=Check\r\nCommand1=CheckBlank\r\n";
  LoadExtActionTables(ShortStr(ini));
  HMENU edit = TopPopupAt(FindTopPopupHolding(24320, 24320));
  ASSERT_NE(edit, nullptr);
  auto inMenu = [&](UINT command) { return GetMenuState(edit, command, MF_BYCOMMAND) != UINT(-1); };
  struct Case {
    int Mode;
    bool Items;
  } const cases[] = {{kChooserEdit, true}, {kChooserView, false}};
  for (const Case& c : cases) {
    TBlankChooserFrame* frame = OpenBlankChooser(c.Mode);
    ASSERT_NE(frame, nullptr) << c.Mode;
    SetFocus(frame->Chooser()->HWnd);
    DrainMessages();
    EXPECT_EQ(inMenu(1026), c.Items) << c.Mode;
    EXPECT_EQ(inMenu(47450), c.Items) << c.Mode;
    SetFocus(nullptr);
    DrainMessages();
    EXPECT_FALSE(inMenu(1026)) << c.Mode;
    EXPECT_FALSE(inMenu(47450)) << c.Mode;
    SetFocus(frame->Chooser()->HWnd);
    PostMessageA(frame->HWnd, WM_CLOSE, 0, 0);
    DrainMessages();
    EXPECT_FALSE(inMenu(1026)) << "closed " << c.Mode;
  }
  LoadExtActionTables(ShortStr(std::string(temp) + "lv_no_such.ini"));
  DeleteFileA(ini.c_str());
}
