// Controls of built dialogs on the grid: labels, display fields, check box
// and radio groups with their 16-bit words, combo boxes and list boxes
// sized by their captions, and the holiday file's key forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "core/text_ops.h"
#include "dialog_fixtures.h"
#include "outside/lvlocale/lvlocale.h"
#include "core/res_text.h"
#include "ui/grid_controls.h"
#include "ui/holidays.h"
#include "ui/list_fields.h"

namespace {

// Checks controls placed by grid column and line in built dialogs, and the reading of holiday
// files. Most control tests create the dialog, add controls, call CreateHandle to get real
// windows, and dispose of the dialog at the end; the group test runs a modal ScriptedDialog
// instead. Values pass between controls and plain records through TransferData or a
// TransferBuffer. The holiday rules are one list shared by the process, so the tests that load it
// end with ForgetHolidays.
TStringNode* Captions(std::initializer_list<const char*> texts) {
  TListNode* list = nullptr;
  // Each new node takes the list so far as its tail, which builds the chain backwards; ListReverse
  // restores the order of the texts.
  for (const char* t : texts) list = NewStringNode(ShortStr(t), list);
  return static_cast<TStringNode*>(ListReverse(list));
}

TStringNode* NumberedCaptions(int count) {
  TListNode* list = nullptr;
  for (int i = 0; i < count; ++i) list = NewStringNode(ShortStr("item " + std::to_string(i)), list);
  return static_cast<TStringNode*>(ListReverse(list));
}

class GridControls : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLibraryA(LVLOCALE_FILE_NAME);
    InitLocaleModule();
  }
};

TEST_F(GridControls, LabelsAndDisplayFieldsFollowTheirTexts) {
  auto* d = TDialog::CreateBuilt(nullptr, 40, 6, "grid", bkBottom);
  ASSERT_NE(d, nullptr);
  auto* label = TTextLabel::Create(d, "one\rtwo\r\rthree", 1, 1);
  ASSERT_NE(label, nullptr);
  // A carriage return separates the lines. The doubled one adds no line of its own, so the height
  // is that of three lines plus one pixel.
  EXPECT_EQ(label->H, 3 * d->CharHeight + 1);
  auto* display = TDisplayField::Create(d, "fourteen chars", 1, 3, 10);
  // A length of 0 makes a field that shows its text in full but takes no part in the transfer.
  auto* silent = TDisplayField::Create(d, "shown", 1, 4, 0);
  ASSERT_NE(display, nullptr);
  ASSERT_NE(silent, nullptr);
  RECT cell{};
  // The field is at least 16 columns wide for its 14 characters; the transfer length of 10 does
  // not make it narrower.
  d->GridRect(1, 3, 16, 1, false, cell);
  EXPECT_GE(display->W, cell.right - cell.left);
  EXPECT_TRUE(display->HasFlag(wfTransfer));
  EXPECT_FALSE(silent->HasFlag(wfTransfer));
  // The inner windows read below exist only after this call.
  ASSERT_TRUE(d->CreateHandle());
  display->SetText("a text longer than ten");
  // The text is cut to the field's length of 10 characters.
  EXPECT_EQ(WindowText(display->Inner->HWnd), "a text lon");
  EXPECT_EQ(WindowText(silent->Inner->HWnd), "shown");
  uint8_t record[11];
  // Filled with 'x', so a zero in the first byte has to come from TransferData. The record is a
  // length byte plus 10 characters.
  std::memset(record, 'x', sizeof record);
  EXPECT_EQ(display->TransferData(record, tdGetData), 11);
  EXPECT_EQ(record[0], 0);  // reads back empty
  DisposeObject(d);
}

// The check boxes share one 16-bit word, bit 0 for the first item, while a radio group's word is
// the index of the chosen item. A seventeenth check box can be clicked but has no bit, so it is
// neither set from the record nor reported in it.
TEST_F(GridControls, GroupWordsCoverSixteenItems) {
  TButtonGroup* checks = nullptr;
  TButtonGroup* radios = nullptr;
  TGridCheckBox* box = nullptr;
  auto* d = new ScriptedDialog(nullptr, kBuiltDialogTemplate, 40, 4, "groups", bkBottom);
  d->Builder = [&](ScriptedDialog& self) {
    checks = CreateCheckBoxGroup(&self, 1, 1, NumberedCaptions(17), "~Checks", false);
    radios = CreateRadioGroup(&self, 20, 1, Captions({"~One", "T~wo", "~Thr~ee"}), "Radios", true);
    box = TGridCheckBox::Create(&self, "~Box", 20, 4);
    return checks && radios && box && self.AddControl(checks, nullptr) && self.AddControl(radios, nullptr) &&
           self.AddControl(box, nullptr) && self.AddStandardButtons(sbOk | sbCancel);
  };
  ASSERT_TRUE(d->Build());
#pragma pack(push, 1)
  // Packed words in the order in which the controls are added; the transfer walks the buffer in
  // that order, so moving a field or a control needs the same move in the other.
  struct {
    uint16_t Checks, Radio, Box;
  } record{0xFFFF, 1, 1};
#pragma pack(pop)
  // The 9 shows that GetData really answered 0 for a group with no button checked.
  uint16_t seventeenth = 0, noneChecked = 9, enabled = 0;
  std::string caption;
  d->Steps = {
      [&](ScriptedDialog&) {
        seventeenth = checks->Items[16]->GetCheck();
        // The first tilde becomes the "&" of the access key and the closing one is dropped:
        // "~Thr~ee" shows as "&Three".
        caption = WindowText(radios->ItemHandle(2));
        SendMessageA(checks->ItemHandle(0), BM_CLICK, 0, 0);   // clears item 0
        SendMessageA(checks->ItemHandle(16), BM_CLICK, 0, 0);  // not in the word
        for (int i = 0; i < 3; ++i) radios->Items[size_t(i)]->SetCheck(BST_UNCHECKED);
        noneChecked = radios->GetData();
        SendMessageA(radios->ItemHandle(2), BM_CLICK, 0, 0);
        // The mask 0x0006 names items 1 and 2, so the enabled word becomes 0xFFF9. Disabling
        // leaves the check marks alone: the record still ends as 0xFFFE.
        checks->EnableItems(0x0006, false);
        enabled = checks->EnabledMask();
      },
      [&](ScriptedDialog& s) { s.CloseDialog(); },
  };
  // Has to be set before Execute, which loads the controls from it and writes them back on OK.
  d->TransferBuffer = &record;
  EXPECT_EQ(d->Execute(), IDOK);
  EXPECT_EQ(seventeenth, BST_UNCHECKED);
  EXPECT_EQ(caption, "&Three");
  EXPECT_EQ(noneChecked, 0);
  EXPECT_EQ(record.Checks, 0xFFFE);
  EXPECT_EQ(record.Radio, 2);
  EXPECT_EQ(record.Box, 1);
  EXPECT_EQ(enabled, 0xFFF9);
  EXPECT_EQ(checks->ItemCount(), 17);
  DisposeObject(d);
}

TEST_F(GridControls, GroupOnTheFirstLineIsShiftedBelowTheClientTop) {
  auto* d = TDialog::CreateBuilt(nullptr, 30, 4, "shift", bkBottom);
  ASSERT_NE(d, nullptr);
  d->TopMargin = 0;
  auto* group = CreateRadioGroup(d, 1, 1, Captions({"a", "b"}), "Caption", false);
  ASSERT_NE(group, nullptr);
  EXPECT_GT(group->Y, 0);
  DisposeObject(d);
}

// ---- combo boxes and list boxes ----

TEST_F(GridControls, ListsAreSizedByTheirCaptions) {
  auto* d = TDialog::CreateBuilt(nullptr, 40, 6, "lists", bkBottom);
  ASSERT_NE(d, nullptr);
  auto* twenty = TComboField::CreateDropDownList(d, 1, 1, NumberedCaptions(20));
  auto* three = TComboField::CreateDropDownList(d, 1, 2, Captions({"a", "bb", "a much longer caption"}));
  auto* sixteen = TComboField::CreateListBox(d, 1, 3, 0, NumberedCaptions(16));
  auto* fifteen = TComboField::CreateListBox(d, 20, 3, 0, NumberedCaptions(15));
  auto* editable = TComboField::CreateEditable(d, 1, 5, 12, Captions({"Abc", "Abd", "Xyz"}), "Ab");
  ASSERT_TRUE(twenty && three && sixteen && fifteen && editable);
  int captionHeight = d->TextExtent("item 1").cy;
  // The drop-down list stops at 16 rows for 20 captions, while three captions get room for four.
  EXPECT_EQ(twenty->ListHeight, 16 * captionHeight);
  EXPECT_EQ(three->ListHeight, 4 * captionHeight);
  EXPECT_EQ(three->Width, int(std::strlen("a much longer caption")));
  int scroll = GetSystemMetrics(SM_CXVSCROLL);
  int widest = d->TextExtent("item 15").cx;
  // Sixteen entries get room for a scroll bar and fifteen do not. Both add two character widths to
  // the widest caption.
  EXPECT_EQ(sixteen->ContentWidth, 2 * d->CharWidth + widest + scroll);
  EXPECT_EQ(fifteen->ContentWidth, 2 * d->CharWidth + d->TextExtent("item 14").cx);
  for (auto* c : {twenty, three, sixteen, fifteen, editable}) d->AddControl(c, nullptr);
  ASSERT_TRUE(d->CreateHandle());
  uint16_t index = 7;
  three->TransferData(&index, tdGetData);
  EXPECT_EQ(index, 0);  // nothing selected reads as the first entry
  EXPECT_EQ(SendMessageA(twenty->HWnd, CB_GETCOUNT, 0, 0), 20);
  SetFocus(editable->HWnd);
  // The initial text "Ab" is completed on the first focus to the first entry that begins with it.
  EXPECT_EQ(WindowText(editable->HWnd), "Abc");
  SetWindowTextA(editable->HWnd, "");
  SetFocus(twenty->HWnd);
  SetFocus(editable->HWnd);
  EXPECT_EQ(WindowText(editable->HWnd), "");  // only the first focus selects
  DisposeObject(d);
}

// With no row selected the list view reads as 0xFFFF, unlike the drop-down list above, which gives
// 0. Code that reads the word has to know which control filled it.
TEST_F(GridControls, ListViewTransfersTheSelectedRow) {
  auto* d = TDialog::CreateBuilt(nullptr, 40, 6, "view", bkBottom);
  ASSERT_NE(d, nullptr);
  auto* view = new TListViewField(d, 1, 1, 30, 4, Captions({"Code", "Name"}));
  view->EnableTransfer();
  d->AddControl(view, nullptr);
  ASSERT_TRUE(d->CreateHandle());
  EXPECT_EQ(view->InsertItem(0, "41"), 0);
  EXPECT_EQ(view->InsertItem(1, "50"), 1);
  view->SetItemText(1, 1, "Cash");
  uint16_t index = 0;
  view->TransferData(&index, tdGetData);
  EXPECT_EQ(index, 0xFFFF);
  index = 1;
  view->TransferData(&index, tdSetData);
  EXPECT_EQ(view->SelectedItem(), 1);
  EXPECT_EQ(view->SelectedCount(), 1);
  DisposeObject(d);
}

// Selects the "+" in "12+34", moves the focus away and inserts "*". The text has to replace the
// remembered selection, giving "12*34", and not land at the start or end.
TEST_F(GridControls, EditComboInsertsWhereTheCaretWasBeforeTheFocusLeft) {
  auto* d = TDialog::CreateBuilt(nullptr, 40, 4, "combo", bkBottom);
  ASSERT_NE(d, nullptr);
  auto* combo = new TEditCombo(d, 1, 1, 20, 21);
  auto* other = TComboField::CreateListBox(d, 1, 3, 0, Captions({"x"}));
  d->AddControl(combo, nullptr);
  d->AddControl(other, nullptr);
  ASSERT_TRUE(d->CreateHandle());
  ASSERT_NE(combo->EditWindow, nullptr);
  SetWindowTextA(combo->HWnd, "12+34");
  SetFocus(combo->EditWindow);
  SendMessageA(combo->HWnd, CB_SETEDITSEL, 0, MAKELPARAM(2, 3));  // the "+"
  SetFocus(other->HWnd);
  combo->InsertText("*");
  EXPECT_EQ(WindowText(combo->HWnd), "12*34");
  uint8_t record[21] = {};
  EXPECT_EQ(combo->TransferData(record, tdGetData), 21);
  // The 21 bytes are a length byte and up to 20 characters, so the text is taken by its length and
  // not up to a null.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 1), record[0]), "12*34");
  DisposeObject(d);
}

// ---- holidays ----

std::string WriteHolidayFile(const std::string& body) {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  std::string path = std::string(folder) + "lv_holiday_test.ini";
  // Binary mode, so the "\r\n" in the bodies reaches the file unchanged.
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(body.data(), 1, body.size(), f);
  std::fclose(f);
  return path;
}

// A key of two digits is a day of each month, four digits are day and month of each year, and
// eight add the year. The first matching rule wins, so 08032010 has to stand before 0803 to name
// that day in 2010.
TEST(Holidays, KeyFormsAndTheirOrder) {
  std::string path = WriteHolidayFile(
      "[HoliDay]\r\n01=First\r\n0701=Christmas\r\n08032010=Women 2010\r\n0803=Women\r\n1505=\r\n");
  EXPECT_TRUE(LoadHolidaysFrom(path));
  std::string name;
  EXPECT_TRUE(IsHoliday(EncodeDayNumber(1, 7, 2023), &name));
  EXPECT_EQ(name, "First");
  EXPECT_TRUE(IsHoliday(EncodeDayNumber(7, 1, 2031), &name));
  EXPECT_EQ(name, "Christmas");
  EXPECT_TRUE(IsHoliday(EncodeDayNumber(8, 3, 2010), &name));
  EXPECT_EQ(name, "Women 2010");  // the earlier rule names the day
  EXPECT_TRUE(IsHoliday(EncodeDayNumber(8, 3, 2011), &name));
  EXPECT_EQ(name, "Women");
  // A rule without a name still makes the day a holiday.
  EXPECT_TRUE(IsHoliday(EncodeDayNumber(15, 5, 2020), &name));
  EXPECT_EQ(name, "");
  // This day is a Sunday, yet no rule names it: IsHoliday looks at the rules only, while
  // IsNonWorkingDay counts Sundays too.
  EXPECT_FALSE(IsHoliday(EncodeDayNumber(2, 7, 2023), &name));
  // 2 January 2000 is a Sunday; 1 January 2000 is a Saturday, a working day
  // unless a rule names it.
  EXPECT_TRUE(IsNonWorkingDay(EncodeDayNumber(2, 1, 2000)));
  EXPECT_FALSE(IsNonWorkingDay(EncodeDayNumber(4, 1, 2000)));
  ForgetHolidays();
  DeleteFileA(path.c_str());
}

// A key of three digits or with letters ends the reading with false. The rule before it stays in
// force, and the one after it is never read.
TEST(Holidays, BadKeysEndTheReadingButKeepTheRulesBefore) {
  for (const char* bad : {"123=Odd\r\n", "1x=Letters\r\n"}) {
    std::string path = WriteHolidayFile(std::string("[HoliDay]\r\n0205=Kept\r\n") + bad + "0305=Lost\r\n");
    EXPECT_FALSE(LoadHolidaysFrom(path)) << bad;
    EXPECT_TRUE(IsHolidayDay(EncodeDayNumber(2, 5, 2024))) << bad;
    EXPECT_FALSE(IsHolidayDay(EncodeDayNumber(3, 5, 2024))) << bad;
    // Without this, the kept rule of the first round could satisfy the second.
    ForgetHolidays();
    DeleteFileA(path.c_str());
  }
  EXPECT_FALSE(LoadHolidaysFrom("Z:\\no\\such\\holiday.ini"));
  EXPECT_TRUE(HolidayList().empty());
  ForgetHolidays();
}

TEST(Holidays, TheFileInTheCurrentFolderIsFoundAndRead) {
  char temp[MAX_PATH] = {}, previous[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  GetCurrentDirectoryA(MAX_PATH, previous);
  const std::string folder = std::string(temp) + "lv_holiday_here";
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string path = folder + "\\holiday.ini";
  FILE* f = std::fopen(path.c_str(), "wb");
  const std::string body = "[HoliDay]\r\n0903=Here\r\n";
  std::fwrite(body.data(), 1, body.size(), f);
  std::fclose(f);
  ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
  // Drops any rules already loaded. This test never calls LoadHolidaysFrom, so IsHoliday has to
  // find and read the file by itself.
  ForgetHolidays();
  ShortStr found;
  EXPECT_TRUE(HolidayFileName(found));
  // Compared without regard to case, as Windows file names are.
  EXPECT_EQ(lstrcmpiA(found.Str().c_str(), path.c_str()), 0) << found.Str();
  std::string name;
  EXPECT_TRUE(IsHoliday(EncodeDayNumber(9, 3, 2024), &name));
  EXPECT_EQ(name, "Here");
  ForgetHolidays();
  // Windows does not remove a folder that is the current one or still holds files, so the folder
  // is left first, then the file deleted, then the folder.
  SetCurrentDirectoryA(previous);
  DeleteFileA(path.c_str());
  RemoveDirectoryA(folder.c_str());
}

TEST(Holidays, MutatedFilesAreReadSafely) {
  const std::string valid = "[HoliDay]\r\n01=First\r\n0701=Christmas\r\n08032010=Women\r\n";
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 60; ++round) {
    std::string body = valid;
    int edits = 1 + int(next() % 6);
    for (int e = 0; e < edits; ++e) {
      // The body never becomes empty, which would divide by zero here: it starts with 53 bytes,
      // and six edits erase at most 24.
      size_t at = next() % body.size();
      switch (next() % 3) {
        case 0: body[at] = char(next() % 256); break;
        case 1: body.erase(at, 1 + next() % 4); break;
        // Inserts a run of up to 300 equal digits, enough to push a key or a name past the 255
        // characters checked below.
        default: body.insert(at, std::string(1 + next() % 300, char('0' + next() % 10))); break;
      }
    }
    std::string path = WriteHolidayFile(body);
    // The result is ignored because a damaged file may be read or refused; only the limits of what
    // was kept are checked.
    LoadHolidaysFrom(path);
    for (const auto& item : HolidayList()) EXPECT_LE(item.Name.size(), 255u);
    IsHolidayDay(EncodeDayNumber(7, 1, 2024));
    ForgetHolidays();
    DeleteFileA(path.c_str());
  }
}

// DayOfWeek counts from Sunday as 0, so Saturday, 1 January 2000, is 6. Counted from Monday the
// same day is 5, and Monday, 3 January, is 0.
TEST(Holidays, WeekdaysAndScaling) {
  EXPECT_EQ(DayOfWeek(1, 1, 2000), 6);
  EXPECT_EQ(DayOfWeekMondayFirst(1, 1, 2000), 5);
  EXPECT_EQ(DayOfWeekMondayFirst(3, 1, 2000), 0);
  EXPECT_EQ(DayOfWeek(29, 2, 2024), 4);
  // 630 * 120 / 96 is 787.5, and the half is rounded up.
  EXPECT_EQ(ScaleByDpi(630, 120), 788);
  EXPECT_EQ(ScaleByDpi(630, 96), 630);
  EXPECT_EQ(DayOfMonth(EncodeDayNumber(17, 6, 2015)), 17);
}

}  // namespace
