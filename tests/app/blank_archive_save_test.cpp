// A filled blank and its archive in the running program, as a person uses
// them: the archive file does not exist yet, so the first save makes it in
// the first archive folder (the file is read back); a record opened from
// the blank's archive window fills the blank with that record alone.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/data_folders.h"
#include "blanks/archive/blank_archive.h"
#include "blanks/archive/archive_record.h"
#include "blanks/archive_window/archive_window.h"
#include "blanks/list/blank_list_item.h"
#include "blanks/list/blank_opening.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "reports/table_view.h"
#include "blanks/viewer/viewing_machine.h"
#include "keyboard_program.h"
#include "tests/blanks/blank_script_support.h"

using namespace keyboard_test;
using menu_test::A;

namespace {

std::vector<std::string> Questions;
// Yes to every question with Yes, No and Cancel, OK to the rest.
int WINAPI AnswerYes(HWND, LPCSTR text, LPCSTR, UINT type) {
  menu_test::Boxes.emplace_back(text ? text : "");
  if ((type & MB_TYPEMASK) != MB_YESNOCANCEL) return IDOK;
  Questions.emplace_back(text ? text : "");
  return IDYES;
}

class BlankArchiveSave : public KeyboardProgram {
 protected:
  const char* FolderName() const override { return "lv_blank_archive_save"; }
  void SetUp() override {
    KeyboardProgram::SetUp();
    BoxFunction = &AnswerYes;
    Questions.clear();
    ShortStr folder;
    ASSERT_TRUE(GetArchivePath(0, folder));
    CreateDirectoryA(folder.Str().c_str(), nullptr);
    archive = folder.Str() + "\\LVARCSAVE.BAR";
    DeleteFileA(archive.c_str());
    blank = menu_test::TempFolder("lv_blank_archive_save_blank") + "\\ARCSAVE.BLW";
    // The archive named without a folder, keyed by the payer's name.
    TBlankModel model;
    model.Lines.assign(4, TTextLine(""));
    model.Header.Title.SetText(A("Расписка"));
    model.Header.Archive.SetText("LVARCSAVE.BAR");
    model.Header.FirstIdent.SetText("Payer");
    model.Lines[1] = TTextLine(A("Получено от:"));
    AddDemoField(model, "Payer", kInputString, 1);
    AddDemoField(model, "Note", kInputString, 2);
    StoreBlankFile(model, blank);
  }
  void TearDown() override {
    KeyboardProgram::TearDown();
    DeleteFileA(archive.c_str());
    DeleteFileA(blank.c_str());
  }
  // The payers of the archive's records in file order; empty without a file.
  std::vector<std::string> StoredPayers() const {
    std::vector<std::string> payers;
    auto file = TBlankArchive::Create(archive);
    if (!file) return payers;
    for (int n = 0; n < file->RecordCount(); ++n) {
      if (file->GoTo(n)) break;
      auto record = file->ReadCurrent();
      if (!record) break;
      for (const auto& value : record->Values)
        if (value->Name().Text() == "Payer") payers.push_back(value->DisplayText().Str());
    }
    return payers;
  }
  static bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  std::string archive, blank;
};

bool ArchiveDialogActive() {
  char title[256] = {};
  GetWindowTextA(GetActiveWindow(), title, sizeof title);
  return std::string(title).rfind(A("Архив бланка - "), 0) == 0;
}

}  // namespace

// Ctrl+F4 on a typed blank asks to save into the archive file the save will
// make, and Yes writes the value there before the window closes.
TEST_F(BlankArchiveSave, ClosingWithYesWritesANewArchive) {
  TViewFrame* frame = OpenBlankForFilling(blank);
  ASSERT_NE(frame, nullptr) << Boxes();
  const HWND frameWindow = frame->HWnd;
  Typist typist;
  typist.Then("the blank's input", [&] { return FocusIn(frameWindow); }, [] { Type("Иванов"); });
  typist.Do("Ctrl+F4", [] { Press(VK_F4, true); });
  typist.Then("the blank closed", [&] { return !IsWindow(frameWindow); });
  Run(typist);
  EXPECT_EQ(Questions, std::vector<std::string>{A("Сохранить внесённые изменения в архив ") + archive + " ?"});
  ASSERT_TRUE(Exists(archive)) << Boxes();
  EXPECT_EQ(StoredPayers(), std::vector<std::string>{A("Иванов")});
}

// Enter in the last field calculates and stores the values without a
// question; F5 then shows the archive with that record, and the blank closes
// without asking, its values being kept.
TEST_F(BlankArchiveSave, EnterInTheLastFieldStoresAndF5ShowsTheArchive) {
  TViewFrame* frame = OpenBlankForFilling(blank);
  ASSERT_NE(frame, nullptr) << Boxes();
  const HWND frameWindow = frame->HWnd;
  Typist typist;
  TFieldElementView* note = frame->Viewer()->FieldIndexFind("Note", 0);
  ASSERT_TRUE(note && note->CellEditor);
  typist.Then("the blank's input", [&] { return FocusIn(frameWindow); }, [] { Type("Петров"); });
  typist.Do("Enter", [] { Press(VK_RETURN); });
  typist.Then("the last field", [&] { return GetFocus() == note->CellEditor->HWnd; }, [] { Press(VK_RETURN); });
  typist.Then("the archive written", [&] { return Exists(archive) && !StoredPayers().empty(); },
              [] { Press(VK_F5); });
  int rows = -1;
  typist.Then("the archive dialog", ArchiveDialogActive, [&] {
    SavePictureIfAsked(MainWindowHandle(), "blank_archive_dialog.bmp");
    rows = int(StoredPayers().size());
    Press(VK_ESCAPE);
  });
  typist.Then("the blank again", [&] { return !ArchiveDialogActive() && FocusIn(frameWindow); },
              [] { Press(VK_F4, true); });
  typist.Then("the blank closed", [&] { return !IsWindow(frameWindow); });
  Run(typist);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(StoredPayers(), std::vector<std::string>{A("Петров")});
  EXPECT_TRUE(Questions.empty()) << Questions.front();
}

namespace {

std::unique_ptr<TArchiveRecord> PayerRecord(std::uint16_t date, const char* payer, const char* note) {
  auto record = std::make_unique<TArchiveRecord>();
  record->Date = date;
  record->Values.push_back(TFieldValue::CreateText("Payer", {TTextLine(A(payer))}));
  if (note) record->Values.push_back(TFieldValue::CreateText("Note", {TTextLine(A(note))}));
  return record;
}

// The standalone archive window of the blank, opened as the chooser's
// archive mode opens it.
TArchiveWindow* OpenArchiveWindowOf(const std::string& blank) {
  auto item = ReadBlankListItem(blank);
  if (!item || !OpenBlankByMode(*item, kOpenBlankArchive)) return nullptr;
  PumpMessages();
  HWND client = Application->MainWindow->ClientWindow()->HWnd;
  for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (auto* frame = dynamic_cast<TTableWindow*>(WindowObjectFromHandle(child)))
      if (auto* window = dynamic_cast<TArchiveWindow*>(frame->View)) return window;
  return nullptr;
}

std::vector<TViewingMachine*> Viewers() {
  std::vector<TViewingMachine*> found;
  HWND client = Application->MainWindow->ClientWindow()->HWnd;
  for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (TViewingMachine* viewer = ViewingMachineOfWindow(child)) found.push_back(viewer);
  return found;
}

std::string CellText(TViewingMachine& viewer, const char* name) {
  TFieldElementView* field = viewer.FieldIndexFind(name, 0);
  return field && field->CellEditor ? field->CellEditor->FirstLine() : "<none>";
}

}  // namespace

// A record opened from the archive window fills a new blank with its own
// values only (not over the archive's last record); opened again, the same
// blank comes forward and takes the other record, no second blank opens.
TEST_F(BlankArchiveSave, ARecordOfTheArchiveWindowFillsTheBlankAlone) {
  {
    auto file = TBlankArchive::Create(archive);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Append(*PayerRecord(100, "Петров", nullptr), false));
    ASSERT_TRUE(file->Append(*PayerRecord(200, "Иванов", "аванс"), false));
  }
  TArchiveWindow* window = OpenArchiveWindowOf(blank);
  ASSERT_NE(window, nullptr) << Boxes();
  ASSERT_EQ(window->RowCount(), 2);
  TableViewGoTo(window, 0, 0);  // the older record: Петров, without a note
  std::uint16_t command = cmOpenRow;
  window->DoCommand(command);
  PumpMessages();
  std::vector<TViewingMachine*> viewers = Viewers();
  ASSERT_EQ(viewers.size(), 1u);
  EXPECT_EQ(CellText(*viewers[0], "Payer"), A("Петров"));
  EXPECT_EQ(CellText(*viewers[0], "Note"), "") << "not the last record's note";

  window = OpenArchiveWindowOf(blank);
  ASSERT_NE(window, nullptr);
  TableViewGoTo(window, 0, 1);
  command = cmOpenRow;
  window->DoCommand(command);
  PumpMessages();
  viewers = Viewers();
  ASSERT_EQ(viewers.size(), 1u);
  EXPECT_EQ(CellText(*viewers[0], "Payer"), A("Иванов"));
  EXPECT_EQ(CellText(*viewers[0], "Note"), A("аванс"));
  EXPECT_TRUE(menu_test::Boxes.empty()) << Boxes();
}
