// Dialog fields driven by posted keystrokes inside a running modal dialog:
// number fields normalising while typed (and pasted numbers read safely),
// date and time fields typed over their pictures and stepped, the check
// on OK, and the values that reach the transfer record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/date_text.h"
#include "core/number_text.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "dialog_fixtures.h"
#include "outside/lvlocale/lvlocale.h"
#include "ui/input_fields.h"
#include "ui/number_entry.h"

namespace {

// Drives number, date and time fields with the messages a user would cause and checks what they
// show and store. The number rules are tested on plain texts first, then through fields in a modal
// dialog. There one scripted step posts keys and the next reads the window text, because posted
// messages are handled only after the step has returned. The fixture sets the date picture and
// separator so that results do not hang on the user's settings. Execute leaves the dialog alive,
// so each test disposes of it.
class Fields : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadLibraryA(LVLOCALE_FILE_NAME);
    InitLocaleModule();
    SetDateAsInWindows(false);
    SetProgramDatePicture(ShortStr("dd.mm.yyyy"));
    SetProgramDateSep('.');
  }
  void TearDown() override {
    // Clears the key state table of this thread, so that no key counts as held down in the next
    // test.
    BYTE keys[256] = {};
    SetKeyboardState(keys);
  }
};

void PostChars(HWND target, const char* text) {
  // The cast keeps Cyrillic letters in range: a signed char of 0x80 or more would be sign-extended
  // into a huge WPARAM.
  for (const char* p = text; *p; ++p) PostMessageA(target, WM_CHAR, WPARAM(static_cast<unsigned char>(*p)), 1);
}

void PostKeyTo(HWND target, UINT key) {
  PostMessageA(target, WM_KEYDOWN, key, 1);
  // The two top bits say that the key was down and is now being released; the low word is a repeat
  // count of 1.
  PostMessageA(target, WM_KEYUP, key, 0xC0000001);
}

void SetClipboardText(HWND owner, const std::string& text) {
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
  GlobalUnlock(memory);
  // The system owns the memory once this call succeeds, so it is not freed here. The block holds
  // one byte more than the text, for the ending zero that CF_TEXT needs.
  SetClipboardData(CF_TEXT, memory);
  CloseClipboard();
}

ScriptedDialog* MakeDialog(std::function<bool(ScriptedDialog&)> builder) {
  auto* d = new ScriptedDialog(nullptr, kBuiltDialogTemplate, 40, 4, "fields", bkBottom);
  // The lambda keeps its own copy of builder, as the dialog outlives this call. The fields are
  // added before the buttons, and a failing builder leaves the buttons out and makes the build
  // fail.
  d->Builder = [builder](ScriptedDialog& self) { return builder(self) && self.AddStandardButtons(sbOk | sbCancel); };
  if (!d->Build()) DisposeObject(d);
  return d;
}

// ---- the text rules alone ----

struct NormalCase {
  const char* text;
  // With 2, the text is padded or cut to two decimals; with 255 the decimals stay as typed, up to
  // six of them: "1.2345678" gives "1.234567". With 0, the digits behind a point go but the typed
  // point stays, so "12.5" gives "12.".
  uint8_t decimals;
  bool grouping;
  const char* expected;
};

TEST(NumberText, NormalisedFormsOfTypedTexts) {
  // Surplus decimals are cut and not rounded, "12.345" becoming "12.34". Foreign characters are
  // dropped, a comma turns into a point, leading zeros go, and a minus typed at the end moves to
  // the front.
  const NormalCase cases[] = {
      {"", 2, false, "0.00"},         {"5", 2, false, "5.00"},       {"12.5", 255, false, "12.5"},
      {"12.", 255, false, "12."},     {".125", 255, false, "0.125"}, {"007", 0, false, "7"},
      {"-0", 2, false, "-0.00"},      {"12.345", 2, false, "12.34"}, {"1234567", 0, true, "1 234 567"},
      {"1 234", 0, true, "1 234"},    {"12,5", 255, false, "12.5"},  {"1.2345678", 255, false, "1.234567"},
      {"1x2", 255, false, "12"},      {"12-", 255, false, "-12"},    {"0", 0, false, "0"},
      {"1234.", 0, false, "1234."},   {"12.5", 0, false, "12."},
  };
  for (const auto& c : cases) {
    NumberFormat format;
    format.Decimals = c.decimals;
    format.Grouping = c.grouping;
    format.GroupChar = ' ';
    format.MaxLength = 20;
    ShortStr text(c.text);
    int caret = text.Length();
    NormalizeNumberText(text, caret, format);
    EXPECT_EQ(text.Str(), c.expected) << '"' << c.text << "\" decimals " << int(c.decimals);
  }
}

TEST(NumberText, CaretKeepsItsDistanceFromThePoint) {
  NumberFormat format;
  format.Decimals = 0;
  format.Grouping = true;
  ShortStr text("1234");
  int caret = 1;  // after "1"
  NormalizeNumberText(text, caret, format);
  EXPECT_EQ(text.Str(), "1 234");
  // Three digits stand to the right of the caret before and after; the new group space falls
  // behind the caret and does not push it on.
  EXPECT_EQ(caret, 1);
  format.Decimals = 2;
  format.Grouping = false;
  text = "3";
  caret = 1;
  NormalizeNumberText(text, caret, format);
  EXPECT_EQ(text.Str(), "3.00");
  // The caret stays before the point that was added, so the next digit typed still belongs to the
  // whole part.
  EXPECT_EQ(caret, 1);
}

struct PasteCase {
  const char* pasted;
  bool taken;
  // Left empty for refused texts, where it is not compared.
  const char* plain;
};

// A comma never vanishes silently: one comma is the decimal point, commas
// before a point are groups of three digits, anything else is refused.
const PasteCase kPasteCases[] = {
    {"1,5", true, "1.5"},         {"1.5", true, "1.5"},           {"-2,25", true, "-2.25"},
    {"1 234,5", true, "1234.5"},  {"1,234.50", true, "1234.50"},  {"1,234,567", true, "1234567"},
    {"12", true, "12"},           {"1.234,5", false, ""},         {"1,2,3", false, ""},
    {"1,23.5", false, ""},        {"1.2.3", false, ""},           {"abc", false, ""},
    {"12,5 руб", false, ""},      {",", false, ""},               {"1.5,0", false, ""},
};

TEST(NumberText, PastedNumbersAreReadOrRefused) {
  for (const auto& c : kPasteCases) {
    ShortStr out;
    bool taken = ReadPastedNumber(ShortStr(Cp1251(c.pasted)), ' ', out);
    EXPECT_EQ(taken, c.taken) << c.pasted;
    // The output is looked at only when the text was taken; nothing is expected of it after a
    // refusal.
    if (taken) EXPECT_EQ(out.Str(), c.plain) << c.pasted;
  }
}

TEST(NumberText, RandomPastedTextsNeverTurnIntoOtherNumbers) {
  const char alphabet[] = "0123456789,.- +x";
  // A fixed seed gives the same 2000 texts in every run, so a failure can be repeated. The
  // generator below relies on unsigned wrap-around.
  uint32_t seed = 99;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    int length = int(next() % 12);
    // The minus one keeps the ending zero of the array out of the choice. Lengths run from 0 to
    // 11, so empty texts occur as well.
    for (int i = 0; i < length; ++i) text += alphabet[next() % (sizeof alphabet - 1)];
    ShortStr out;
    if (!ReadPastedNumber(ShortStr(text), ' ', out)) continue;
    // What is taken is a plain number: digits, one optional sign in front,
    // at most one point.
    std::string plain = out.Str();
    EXPECT_EQ(plain.find(','), std::string::npos) << text;
    EXPECT_LE(std::count(plain.begin(), plain.end(), '.'), 1) << text;
    // The search begins at index 1, which allows a minus at the front and nowhere else.
    EXPECT_EQ(plain.find('-', 1), std::string::npos) << text;
    double value = 0;
    EXPECT_TRUE(ShortToFloat(out, value)) << text << " -> " << plain;
  }
}

// ---- number fields typed into ----

TEST_F(Fields, NumberFieldNormalisesEveryKeyAndTransfersTheValue) {
  // Both pointers are filled by the builder while MakeDialog runs, so they are usable once the
  // dialog is known to exist.
  TNumberField* free = nullptr;
  TNumberField* fixed = nullptr;
  ScriptedDialog* d = MakeDialog([&](ScriptedDialog& self) {
    free = new TNumberField(&self, 10, 1, 12, kFreeDecimals, 0, 0, false, false, TNumberField::Width::Bits32);
    fixed = new TNumberField(&self, 10, 2, 12, 2, 0, 0, false, false);
    return self.AddControl(free, "~Free") && self.AddControl(fixed, "Fi~xed");
  });
  ASSERT_NE(d, nullptr);
  std::vector<std::string> shown, fixedShown;
  auto read = [&](ScriptedDialog&) { shown.push_back(WindowText(free->HWnd)); };
  auto readFixed = [&](ScriptedDialog&) { fixedShown.push_back(WindowText(fixed->HWnd)); };
  // The free field was made with Bits32 and fills the first element; the fixed one follows it and
  // is compared by its low 16 bits.
  int32_t record[2] = {};
  d->Steps = {
      [&](ScriptedDialog&) {
        SetWindowTextA(free->HWnd, "");
        SetFocus(free->HWnd);
        PostChars(free->HWnd, "1");
      },
      [&](ScriptedDialog& s) { read(s); PostChars(free->HWnd, "2"); },
      [&](ScriptedDialog& s) { read(s); PostChars(free->HWnd, "."); },
      [&](ScriptedDialog& s) { read(s); PostChars(free->HWnd, "5"); },
      [&](ScriptedDialog& s) { read(s); PostChars(free->HWnd, "0"); },
      [&](ScriptedDialog& s) {
        read(s);
        // A point typed at the start of 12.50 moves the point there.
        SendMessageA(free->HWnd, EM_SETSEL, 0, 0);
        // The old point gives way to the new one: "12.50" becomes ".1250", and the missing zero in
        // front makes it "0.1250".
        PostChars(free->HWnd, ".");
      },
      [&](ScriptedDialog& s) {
        read(s);
        SetWindowTextA(fixed->HWnd, "");
        SetFocus(fixed->HWnd);
        PostChars(fixed->HWnd, "5");
      },
      [&](ScriptedDialog& s) {
        readFixed(s);
        PostChars(fixed->HWnd, ",");  // the caret jumps behind the point
        PostChars(fixed->HWnd, "25");
      },
      [&](ScriptedDialog& s) {
        readFixed(s);
        PostChars(fixed->HWnd, "7");  // a third decimal beeps
      },
      [&](ScriptedDialog& s) {
        readFixed(s);
        SendMessageA(fixed->HWnd, EM_SETSEL, 0, -1);
        // The minus replaces the whole selected text, and a lone sign is filled up to "-0.00".
        PostChars(fixed->HWnd, "-");
      },
      [&](ScriptedDialog& s) {
        readFixed(s);
        SetWindowTextA(fixed->HWnd, "-12.00");
        // A plus is not inserted; it takes the minus away, so "-12.00" becomes "12.00".
        PostChars(fixed->HWnd, "+");
      },
      [&](ScriptedDialog& s) {
        readFixed(s);
        // Both values lie exactly between two whole numbers, to show how the transfer into
        // integers rounds.
        SetWindowTextA(free->HWnd, "12.5");
        SetWindowTextA(fixed->HWnd, "13.5");
        s.CloseDialog();
      },
  };
  d->TransferBuffer = record;
  EXPECT_EQ(d->Execute(), IDOK);
  EXPECT_EQ(shown, (std::vector<std::string>{"1", "12", "12.", "12.5", "12.50", "0.1250"}));
  EXPECT_EQ(fixedShown, (std::vector<std::string>{"5.00", "5.25", "5.25", "-0.00", "12.00"}));
  // Halves round to the even neighbour: 12.5 -> 12, 13.5 -> 14.
  EXPECT_EQ(record[0], 12);
  EXPECT_EQ(record[1] & 0xFFFF, 14);
  DisposeObject(d);
}

TEST_F(Fields, PastedNumbersKeepTheirValueOrAreRefused) {
  TNumberField* field = nullptr;
  ScriptedDialog* d = MakeDialog([&](ScriptedDialog& self) {
    field = new TNumberField(&self, 10, 1, 20, kFreeDecimals, 0, 0, false, false);
    return self.AddControl(field, "~Sum");
  });
  ASSERT_NE(d, nullptr);
  std::vector<std::string> shown;
  size_t index = 0;
  ScriptedDialog::Step paste = [&](ScriptedDialog&) {
    // Each round starts from a selected "7": a paste that is taken replaces it, a refused one
    // leaves it standing, which is what the last loop looks for.
    SetWindowTextA(field->HWnd, "7");
    SendMessageA(field->HWnd, EM_SETSEL, 0, -1);
    SetClipboardText(field->HWnd, Cp1251(kPasteCases[index].pasted));
    PostMessageA(field->HWnd, WM_PASTE, 0, 0);
  };
  ScriptedDialog::Step read = [&](ScriptedDialog&) {
    shown.push_back(WindowText(field->HWnd));
    // Paste and read share this index, so the steps must alternate; moving it on before the read
    // would pair a text with the wrong case.
    ++index;
  };
  for (size_t i = 0; i < std::size(kPasteCases); ++i) {
    d->Steps.push_back(paste);
    d->Steps.push_back(read);
  }
  // Ends with a cancel, as only the texts collected on the way matter here.
  d->Steps.push_back([](ScriptedDialog& s) { s.EndModal(IDCANCEL); });
  d->Execute();
  // The loop below uses one index for both arrays, so the test stops here if a step was lost.
  ASSERT_EQ(shown.size(), std::size(kPasteCases));
  for (size_t i = 0; i < shown.size(); ++i) {
    const auto& c = kPasteCases[i];
    EXPECT_EQ(shown[i], c.taken ? c.plain : "7") << c.pasted;
  }
  DisposeObject(d);
}

TEST_F(Fields, NumberOutOfRangeKeepsTheDialogOpen) {
  // Answers the range message with OK; without it the box would wait for a user and hold up the
  // run.
  BoxAnswers boxes(IDOK);
  TNumberField* field = nullptr;
  ScriptedDialog* d = MakeDialog([&](ScriptedDialog& self) {
    field = TNumberField::CreateRanged(&self, 10, 1, 5, 0, 150, false);
    return self.AddControl(field, "~Count");
  });
  ASSERT_NE(d, nullptr);
  bool focused = false;
  uint16_t value = 0;
  d->Steps = {
      [&](ScriptedDialog&) { SetWindowTextA(field->HWnd, "151"); PostMessageA(d->HWnd, WM_COMMAND, IDOK, 0); },
      [&](ScriptedDialog&) {
        // The focus has to be read before the next line sets it, or the check that the refused OK
        // moved it to the field would prove nothing.
        focused = GetFocus() == field->HWnd;
        SetFocus(field->HWnd);
        // The step down takes 151 to 150, the upper limit, which is still allowed; the second
        // closing therefore passes without another box.
        PostKeyTo(field->HWnd, VK_DOWN);  // the spin steps down
      },
      [&](ScriptedDialog& s) { s.CloseDialog(); },
  };
  d->TransferBuffer = &value;
  EXPECT_EQ(d->Execute(), IDOK);
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_EQ(boxes.Texts[0], FormatShort2(LoadResString(kTextOutOfRange), ShortStr("0"), ShortStr("150")).Str());
  EXPECT_TRUE(focused);
  EXPECT_EQ(value, 150);
  DisposeObject(d);
}

// ---- dates and times ----

TEST_F(Fields, DateTypedOverItsPictureSteppedAndCheckedOnOk) {
  BoxAnswers boxes(IDOK);
  TDateField* date = nullptr;
  ScriptedDialog* d = MakeDialog([&](ScriptedDialog& self) {
    date = new TDateField(&self, 10, 1, false);
    return self.AddControl(date, "~Date");
  });
  ASSERT_NE(d, nullptr);
  // Starting without a date makes the field open with its empty picture, which the first typed
  // digits then fill.
  DayNumber record = kNoDate;
  std::vector<std::string> shown;
  std::vector<int> carets;
  auto read = [&] {
    shown.push_back(WindowText(date->HWnd));
    carets.push_back(date->Caret());
  };
  bool focusedAfterBadOk = false, openAfterBadOk = false;
  DayNumber badValue = 0;
  d->Steps = {
      [&](ScriptedDialog&) {
        SetFocus(date->HWnd);
        date->SetCaret(0);
        PostChars(date->HWnd, "12");
      },
      [&](ScriptedDialog&) {
        read();
        PostChars(date->HWnd, "0");  // caret behind the separator: no extra step
      },
      [&](ScriptedDialog&) {
        read();
        // The separator is skipped without being typed: "3" completes the month and "202" goes on
        // into the year, giving "12.03.202_".
        PostChars(date->HWnd, "3202");
      },
      [&](ScriptedDialog&) {
        read();
        PostChars(date->HWnd, "4");
      },
      [&](ScriptedDialog&) {
        read();
        // From caret 1 the 5 overwrites the second digit of the day, so 12.03.2024 becomes
        // 15.03.2024, and the caret passes the separator to 3.
        date->SetCaret(1);
        PostChars(date->HWnd, "5");  // the caret just before a separator: written behind it
      },
      [&](ScriptedDialog&) {
        read();
        SetWindowTextA(date->HWnd, "31.12.2024");
        // The arrow steps the whole date by one day, so month and year roll over as well:
        // 31.12.2024 becomes 01.01.2025.
        PostKeyTo(date->HWnd, VK_UP);
      },
      [&](ScriptedDialog&) {
        read();
        PostKeyTo(date->HWnd, VK_DOWN);
      },
      [&](ScriptedDialog&) {
        read();
        // The text fits the picture, but February has no day 31, so the check on OK must stop the
        // closing.
        SetWindowTextA(date->HWnd, "31.02.2024");
        PostMessageA(d->HWnd, WM_COMMAND, IDOK, 0);
      },
      [&](ScriptedDialog&) {
        focusedAfterBadOk = GetFocus() == date->HWnd;
        openAfterBadOk = IsWindowVisible(d->HWnd) != 0;
        // A text that is no real date is read as kNoDate; the field does not move it to a nearby
        // day.
        date->GetData(&badValue);
        // 2024 is a leap year, so this date exists and the second OK closes the dialog.
        SetWindowTextA(date->HWnd, "29.02.2024");
        PostMessageA(d->HWnd, WM_COMMAND, IDOK, 0);
      },
  };
  d->TransferBuffer = &record;
  EXPECT_EQ(d->Execute(), IDOK);
  EXPECT_EQ(shown, (std::vector<std::string>{"12.__.____", "12.0_.____",
                                              "12.03.202_", "12.03.2024", "15.03.2024", "01.01.2025",
                                              "31.12.2024"}));
  EXPECT_EQ(carets[0], 3);  // behind the first separator
  EXPECT_EQ(carets[4], 3);
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_EQ(boxes.Texts[0], LoadResString(kTextBadDate).Str());
  EXPECT_TRUE(focusedAfterBadOk);
  EXPECT_TRUE(openAfterBadOk);
  EXPECT_EQ(badValue, kNoDate);
  EXPECT_EQ(record, EncodeDayNumber(29, 2, 2024));
  DisposeObject(d);
}

TEST_F(Fields, EmptyDateShowsThePictureAndReadsAsNoDate) {
  TDateField* date = nullptr;
  ScriptedDialog* d = MakeDialog([&](ScriptedDialog& self) {
    date = new TDateField(&self, 10, 1, false);
    return self.AddControl(date, "~Date");
  });
  ASSERT_NE(d, nullptr);
  // Only the window handles are needed here; nothing is typed, so the dialog is created without a
  // modal run.
  ASSERT_TRUE(d->CreateHandle());
  DayNumber none = kNoDate, read = 0;
  date->SetData(&none);
  EXPECT_EQ(WindowText(date->HWnd), "__.__.____");
  date->GetData(&read);
  EXPECT_EQ(read, kNoDate);
  EXPECT_EQ(date->DataSize(), 2);
  DisposeObject(d);
}

TEST_F(Fields, TimeTypedOverAndSteppedByTheSelectedPart) {
  TTimeField* time = nullptr;
  ScriptedDialog* d = MakeDialog([&](ScriptedDialog& self) {
    time = new TTimeField(&self, 10, 1);
    return self.AddControl(time, "~Time");
  });
  ASSERT_NE(d, nullptr);
  DaySeconds record = kNoTime;
  std::vector<std::string> shown;
  auto read = [&] { shown.push_back(WindowText(time->HWnd)); };
  // Sets a text and a selection and then posts one arrow key. The result is not ready on return;
  // the following step reads it before calling this again.
  auto stepAt = [&](const char* text, int from, int to, UINT key) {
    SetWindowTextA(time->HWnd, text);
    time->SetSelection(from, to);
    PostKeyTo(time->HWnd, key);
  };
  d->Steps = {
      [&](ScriptedDialog&) {
        SetFocus(time->HWnd);
        time->SetCaret(0);
        // Four digits fill hours and minutes and the separators are passed over. No seconds are
        // typed, so only the first six characters are compared below.
        PostChars(time->HWnd, "0930");
      },
      [&](ScriptedDialog&) { read(); stepAt("23:15:00", 0, 0, VK_UP); },
      [&](ScriptedDialog&) { read(); stepAt("10:59:30", 4, 4, VK_UP); },
      [&](ScriptedDialog&) { read(); stepAt("10:59:59", 7, 7, VK_UP); },
      [&](ScriptedDialog&) { read(); stepAt("00:00:10", 1, 2, VK_DOWN); },
      [&](ScriptedDialog&) {
        read();
        SetWindowTextA(time->HWnd, "08:05:00");
        PostMessageA(d->HWnd, WM_COMMAND, IDOK, 0);
      },
  };
  d->TransferBuffer = &record;
  EXPECT_EQ(d->Execute(), IDOK);
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].substr(0, 6), "09:30:");
  // Hours wrap within the day: 23 stepped up gives 00 and the minutes stay.
  EXPECT_EQ(shown[1], "00:15:00");
  // Minutes wrap without a carry: 59 goes to 00 and the hour remains 10.
  EXPECT_EQ(shown[2], "10:00:30");
  // Seconds do carry, unlike minutes: 10:59:59 plus one second is 11:00:00.
  EXPECT_EQ(shown[3], "11:00:00");
  // The selection from 1 to 2 lies in the hours, so the step down takes 00 back to 23.
  EXPECT_EQ(shown[4], "23:00:10");
  EXPECT_EQ(record, PartsToSeconds(8, 5, 0));
  DisposeObject(d);
}

}  // namespace
