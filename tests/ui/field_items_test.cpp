// Field items of embedded parameter pages: choice options and their mask,
// texts cut to their length, the checks with and without a report, and the
// packed triples of the in-place editors.
#include <gtest/gtest.h>

#include "core/res_text.h"
#include "dialog_fixtures.h"
#include "outside/lvlocale/lvlocale.h"
#include "ui/field_items.h"
#include "ui/field_services.h"

namespace {

// Fills field items directly, without a dialog, and looks at their state, their check results and
// the message boxes they raise. A check with false stays quiet and only returns its verdict; with
// true a bad value is reported in a box, whose text BoxAnswers records.
TEST(FieldItems, ChoiceOptionsAndTheirMask) {
  TChoiceItem choice(1, 0, 3);
  EXPECT_EQ(choice.EnabledMask, 7);
  choice.EnableOptions(2, false);
  // Three options start as binary 111; taking out the bit of value 2 leaves 101, which is 5.
  EXPECT_EQ(choice.EnabledMask, 5);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(choice.AddOption(ShortStr("o"), ShortStr("t")), i);
  // Sixteen options are the limit: one more gives -1 and leaves AddedCount as it was.
  EXPECT_EQ(choice.AddOption(ShortStr("17th"), ShortStr("")), -1);
  EXPECT_EQ(choice.AddedCount, 16);
  uint16_t selected = 2, back = 0;
  choice.SetData(&selected);
  choice.GetData(&back);
  EXPECT_EQ(back, 2);
  EXPECT_EQ(choice.Check(true), kItemValid);
}

TEST(FieldItems, TextsAndTheirChecks) {
  LoadLibraryA(LVLOCALE_FILE_NAME);
  InitLocaleModule();
  BoxAnswers boxes(IDOK);
  TTextItem text(1, 0, 10);
  text.SetText(ShortStr("fourteen chars"));
  EXPECT_EQ(text.Text.Str(), "fourteen c");
  TRequiredTextItem required(2, 0, 20);
  required.SetText(ShortStr("   "));
  EXPECT_EQ(required.Check(false), kItemInvalid);
  EXPECT_TRUE(boxes.Texts.empty());
  EXPECT_EQ(required.Check(true), kItemReported);
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_EQ(boxes.Texts[0], LoadResString(kTextRequiredEmpty).Str());
  TWordItem word(3, 0);
  EXPECT_EQ(word.Check(true), kItemValid);
  word.State = kItemStateInvalid;
  EXPECT_EQ(word.Check(false), kItemInvalid);
  TLongItem wide(4, 0);
  wide.State = 0x80000001u;
  EXPECT_EQ(wide.Check(true), kItemReported);
  EXPECT_EQ(boxes.Texts.back(), LoadResString(kTextBadLongValue).Str());

  FieldServices saved = FieldHelpers;
  FieldHelpers.FindAccount = [](const ShortStr& code) { return code == "41" ? 2 : code == "50" ? 1 : 0; };
  TAccountItem account(5, 0);
  account.SetText(ShortStr("41"));
  EXPECT_EQ(account.Check(false), kItemInvalid);  // has sub-accounts
  account.SetText(ShortStr(""));
  EXPECT_EQ(account.Check(false), kItemInvalid);  // no such account
  account.SetText(ShortStr("50"));
  EXPECT_EQ(account.Check(true), kItemValid);
  FieldHelpers = saved;
}

TEST(FieldItems, PackedTriples) {
  uint8_t a = 0, b = 0, c8 = 0;
  uint16_t c = 0;
  uint32_t v = PackMarkedTriple(0x7F, 0xAB, 0x1234);
  EXPECT_TRUE(UnpackMarkedTriple(v, a, b, c));
  EXPECT_EQ(a, 0x7F);
  EXPECT_EQ(b, 0xAB);
  EXPECT_EQ(c, 0x1234);
  // Parts that are all zero still unpack as true, so a marked triple of zeros counts as a value.
  EXPECT_TRUE(UnpackMarkedTriple(PackMarkedTriple(0, 0, 0), a, b, c));
  EXPECT_FALSE(UnpackByteTriple(PackByteTriple(1, 2, 3), a, b, c8));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c8, 3);
  EXPECT_TRUE(UnpackByteTriple(0xFF000102u, a, b, c8));
}

}  // namespace
