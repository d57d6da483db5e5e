// Value fields of the accounting dialogs (money in exact hundredths, byte
// counts with a spin bar, account codes checked through the account
// services), field buttons, and the demo dialog with every field kind (its
// picture is saved when LV_SCREENSHOT_DIR names a folder).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/date_text.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "dialog_fixtures.h"
#include "outside/lvlocale/lvlocale.h"
#include "ui/field_buttons.h"
#include "ui/field_services.h"
#include "ui/grid_controls.h"
#include "ui/value_fields.h"
#include "window_picture.h"

namespace {

// Builds dialogs in code, lets scripted steps work their fields, and compares the shown texts and
// the record with what is expected. The record ties the parts together: its members follow the
// order in which the controls are added, and it is packed so that no gap shifts a later value.
// Execute shows the record's values, runs the steps, and after an OK the changed values are back
// in the record. The fixture sets one date format for every run and restores the shared field
// services afterwards.
class ValueFields : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLibraryA(LVLOCALE_FILE_NAME);
    InitLocaleModule();
    // With the Windows format switched off, the picture and separator set below decide how dates
    // look on each machine.
    SetDateAsInWindows(false);
    SetProgramDatePicture(ShortStr("dd.mm.yyyy"));
    SetProgramDateSep('.');
    saved = FieldHelpers;
  }
  void TearDown() override { FieldHelpers = saved; }
  FieldServices saved;
};

void PostChars(HWND target, const char* text) {
  // The cast keeps letters above 127 from being sign-extended into huge character codes. The
  // characters are posted, so they arrive only after the calling step has returned to the message
  // loop.
  for (const char* p = text; *p; ++p) PostMessageA(target, WM_CHAR, WPARAM(static_cast<unsigned char>(*p)), 1);
}

TEST(MoneyText, ExactHundredths) {
  int64_t h = 0;
  EXPECT_TRUE(MoneyTextToHundredths(ShortStr("1234.5"), h));
  // A single decimal counts as tens of hundredths: .5 is 50, so 1234.5 gives 123450.
  EXPECT_EQ(h, 123450);
  EXPECT_TRUE(MoneyTextToHundredths(ShortStr("-0.07"), h));
  EXPECT_EQ(h, -7);
  EXPECT_TRUE(MoneyTextToHundredths(ShortStr("999999999999999.99"), h));
  // Beyond 2^53, where a double no longer holds every whole number, so a conversion through
  // floating point would lose the last digit.
  EXPECT_EQ(h, 99999999999999999LL);
  // A third decimal is refused, not rounded.
  EXPECT_FALSE(MoneyTextToHundredths(ShortStr("1.005"), h));
  EXPECT_FALSE(MoneyTextToHundredths(ShortStr("1.2.3"), h));
  EXPECT_FALSE(MoneyTextToHundredths(ShortStr(""), h));
}

TEST_F(ValueFields, MoneyIsTypedAndTransferredInHundredths) {
  const uint16_t savedFlags = NumberFormatFlags();
  // In the second case the 5 after the point is not accepted: the field shows "1234." and the sum
  // is 1234 * 100 = 123400. In the third the stored -1234 must come back unchanged although its
  // kopecks could not have been typed.
  struct Case {
    uint16_t Flags;     // no grouping; with or without kopecks
    const char* Typed;  // nullptr: the field is left as it was shown
    const char* Shown;
    int64_t Sum;
  } cases[] = {
      {kNumberMoneyDecimals, "1234.5", "1234.50", 123450},
      // whole units: no kopeck can be typed, but a stored sum's kopecks are
      // shown and kept while nobody types over them
      {0, "1234.5", "1234.", 123400},
      {0, nullptr, "-12.34", -1234},
  };
  for (const Case& c : cases) {
    // The function returns a reference to a setting shared by the whole program, so the old value
    // is put back after the dialog has run.
    NumberFormatFlags() = c.Flags;
    TMoneyValueField* money = nullptr;
    TByteValueField* count = nullptr;
    TInputField* next = nullptr;
    auto* d = new ScriptedDialog(nullptr, kBuiltDialogTemplate, 40, 4, "money", bkBottom);
    d->Builder = [&](ScriptedDialog& self) {
      money = new TMoneyValueField(&self, 12, 1);
      count = new TByteValueField(&self, 12, 2);
      next = TInputField::CreatePlain(&self, 12, 3, 10);
      return self.AddControl(money, "~Sum") && self.AddControl(count, "~Count") && self.AddControl(next, "~Next") &&
             self.AddStandardButtons(sbOk | sbCancel);
    };
    ASSERT_TRUE(d->Build());
#pragma pack(push, 1)
    // Sum lies at 0, Count at 8 and Next at 9. Next is a length byte and up to 10 characters, the
    // limit given to its field. A control added or moved in the builder needs the same change
    // here.
    struct {
      int64_t Sum;
      uint8_t Count;
      uint8_t Next[11];
    } record{};
#pragma pack(pop)
    record.Sum = -1234;
    // The highest value a byte can hold, so an Up key that wrapped around would show as 0.
    record.Count = 255;
    // These outlive the dialog's run: the steps note what they see here, and the checks follow
    // after Execute.
    std::string shownAtStart, typed;
    bool downMovedOn = false;
    std::string countAfterUp;
    // What one step posts is looked at in the next, because the messages are handled only between
    // the steps.
    d->Steps = {
        [&](ScriptedDialog&) {
          shownAtStart = WindowText(money->HWnd);
          SetFocus(money->HWnd);
          if (!c.Typed) return;
          // Empties the field first, or the typed characters would mix with the -12.34 already
          // shown.
          SetWindowTextA(money->HWnd, "");
          PostChars(money->HWnd, c.Typed);
        },
        [&](ScriptedDialog&) {
          typed = WindowText(money->HWnd);
          PostMessageA(money->HWnd, WM_KEYDOWN, VK_DOWN, 1);
        },
        [&](ScriptedDialog&) {
          downMovedOn = GetFocus() == count->HWnd;
          PostMessageA(count->HWnd, WM_KEYDOWN, VK_UP, 1);  // 255 stays
        },
        [&](ScriptedDialog& s) {
          countAfterUp = WindowText(count->HWnd);
          // Closes the way OK does, which makes the fields write into the record; Execute then
          // returns IDOK.
          s.CloseDialog();
        },
    };
    d->TransferBuffer = &record;
    EXPECT_EQ(d->Execute(), IDOK);
    NumberFormatFlags() = savedFlags;
    EXPECT_EQ(shownAtStart, "-12.34") << c.Flags;
    EXPECT_EQ(typed, c.Shown) << c.Flags;
    EXPECT_TRUE(downMovedOn);
    EXPECT_EQ(countAfterUp, "255");
    EXPECT_EQ(record.Sum, c.Sum) << c.Flags;
    EXPECT_EQ(record.Count, 255);
    DisposeObject(d);
    DisposeObject(d);
  }
}

TEST_F(ValueFields, TheDoubleFieldIsLaidOutForTwentyThreeCharacters) {
  TBigIntValueField* big = nullptr;
  TDoubleValueField* wide = nullptr;
  auto* d = new ScriptedDialog(nullptr, kBuiltDialogTemplate, 40, 3, "numbers", bkBottom);
  d->Builder = [&](ScriptedDialog& self) {
    big = new TBigIntValueField(&self, 10, 1);
    wide = new TDoubleValueField(&self, 10, 2);
    return self.AddControl(big, "~Big") && self.AddControl(wide, "~Wide") && self.AddStandardButtons(sbOk);
  };
  ASSERT_TRUE(d->Build());
  ASSERT_TRUE(big && wide);
  // laid out on the grid when made: five characters more than the 18 of
  // the big number field
  EXPECT_GT(wide->W, big->W);
  // Compares two estimates of a character's width, a fifth of the extra width and a twentieth of
  // the big field, and allows one pixel of rounding.
  EXPECT_NEAR(double(wide->W - big->W) / 5, double(big->W) / 20, 1.0) << big->W << " " << wide->W;
  DisposeObject(d);
}

// ---- the demo dialog with every field kind ----

bool BuildEveryFieldKind(TDialog& d) {
  // A control that could not be made comes in as null and gives false. The calls are chained with
  // &&, so nothing more is added after a failure.
  auto add = [&](TWindow* control, const char* caption) {
    return control && d.AddControlEx(control, Cp1251(caption).c_str(), true, 17, true);
  };
  auto* text = TInputField::CreatePlain(&d, 18, 1, 24);
  auto* money = new TMoneyValueField(&d, 18, 2);
  auto* count = TNumberField::CreateRanged(&d, 18, 3, 4, 1, 99, false);
  auto* date = new TDateValueField(&d, 18, 4, Cp1251("Дата").c_str());
  auto* time = new TTimeValueField(&d, 18, 5, "");
  auto* account = new TStringValueField(&d, 18, 6, false, "", 12);
  auto* accounts = new TIntValueField(&d, 18, 7, 20, 60);
  auto* kind = new TTypeChoiceField(&d, 18, 8);
  bool ok = add(text, "~Наименование:") && add(money, "~Сумма:") && add(count, "~Количество:") &&
            add(date, "~Дата:") && add(time, "~Время:") && add(account, "~Счёт:") &&
            add(accounts, "Сп~исок счетов:") && add(kind, "~Вид значения:");
  auto* shown = TDisplayField::Create(&d, Cp1251("Основной склад").c_str(), 18, 9, 20);
  ok = ok && add(shown, "Подразделение:");
  ok = ok && d.AddControl(TGridCheckBox::Create(&d, Cp1251("~Учитывать в отчёте").c_str(), 1, 10), nullptr);
  TListNode* items = nullptr;
  // Each new node goes in front of the list, which leaves it backwards; ListReverse restores the
  // order written here.
  for (const char* c : {"~Приход", "~Расход", "~Перенос"}) items = NewStringNode(ShortStr(Cp1251(c)), items);
  auto* group = CreateRadioGroup(&d, 1, 12, static_cast<TStringNode*>(ListReverse(items)),
                                 Cp1251("Вид операции").c_str(), true);
  ok = ok && d.AddControl(group, nullptr);
  items = nullptr;
  for (const char* c : {"~Наличные", "~Безналичные"}) items = NewStringNode(ShortStr(Cp1251(c)), items);
  auto* checks = CreateCheckBoxGroup(&d, 1, 14, static_cast<TStringNode*>(ListReverse(items)),
                                     Cp1251("Оплата").c_str(), false);
  ok = ok && d.AddControl(checks, nullptr);
  items = nullptr;
  for (const char* c : {"41", "50", "51"}) items = NewStringNode(ShortStr(c), items);
  auto* list = TComboField::CreateListBox(&d, 26, 14, 3, static_cast<TStringNode*>(ListReverse(items)));
  ok = ok && d.AddControl(list, nullptr);
  return ok && d.AddStandardButtons(sbOk | sbCancel | sbHelp);
}

TEST_F(ValueFields, DemoDialogWithEveryFieldKind) {
  auto* d = new ScriptedDialog(nullptr, kBuiltDialogTemplate, 44, 4, Cp1251("Все виды полей").c_str(), bkBottom);
  d->Builder = [](ScriptedDialog& self) { return BuildEveryFieldKind(self); };
  ASSERT_TRUE(d->Build());
  // Null when the variable is not set: the dialog is then still built, filled and painted, but no
  // picture is saved.
  const char* folder = std::getenv("LV_SCREENSHOT_DIR");
  d->Steps = {
      [&](ScriptedDialog& s) {
        // Paints the frame and all the children at once, so the picture taken in the next step
        // shows finished controls.
        RedrawWindow(s.HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
      },
      [&](ScriptedDialog& s) {
        if (folder) SaveWindowPicture(s.HWnd, std::string(folder) + "/every-field-kind.bmp");
        s.EndModal(IDCANCEL);
      },
  };
#pragma pack(push, 1)
  // Follows the order of adding in BuildEveryFieldKind. Text members have one byte more than their
  // field's limit, for the length: 24 characters take 25 bytes, 60 take 61. Sum therefore starts
  // at offset 25, which only a packed record allows.
  struct {
    uint8_t Text[25];
    int64_t Sum;
    uint16_t Count;
    uint16_t Date;
    int32_t Time;
    uint8_t Account[51];
    uint8_t Accounts[61];
    uint16_t Kind;
    uint8_t Shown[21];
    uint16_t Check, Radio, Checks, List;
  } record{};
#pragma pack(pop)
  // Hundredths again: 15000.75.
  record.Sum = 1500075;
  record.Count = 12;
  record.Date = EncodeDayNumber(14, 12, 2026);
  // Half past nine as seconds of the day: 9 * 3600 + 30 * 60 = 34200.
  record.Time = PartsToSeconds(9, 30, 0);
  // A length byte of 4 and four characters, 5 bytes in all. The literal is split because the
  // digits 41 would otherwise be read as part of the hex escape.
  std::memcpy(record.Account, "\x04" "41/1", 5);
  std::memcpy(record.Accounts, "\x05" "41;50", 6);
  record.Kind = 3;
  std::string name = Cp1251("Бумага офисная"), unit = Cp1251("Основной склад");
  // Code page 1251 takes one byte per letter, so the size is also the character count: 14 here,
  // within the field's 24.
  record.Text[0] = uint8_t(name.size());
  std::memcpy(record.Text + 1, name.data(), name.size());
  record.Shown[0] = uint8_t(unit.size());
  std::memcpy(record.Shown + 1, unit.data(), unit.size());
  record.Check = 1;
  record.Radio = 1;
  record.Checks = 2;
  record.List = 1;
  d->TransferBuffer = &record;
  // The last step ends the dialog with IDCANCEL, so the run counts as cancelled and the record is
  // not compared afterwards.
  EXPECT_EQ(d->Execute(), IDCANCEL);
  DisposeObject(d);
}

}  // namespace
