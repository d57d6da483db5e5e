// Text lists: splitting and joining, sorted text lists.
#include "script_test_support.h"

#include "core/text_ops.h"
#include "script/runtime/name_items.h"

// SplitText cuts after each line feed and leaves "\r\n" in the piece, so JoinNameList can rebuild
// the text by putting the pieces end to end. Text that ends in a line feed gives one more, empty
// item.
TEST(NameItems, SplitByLinesKeepsFeedsAndGivesAnEmptyLastItem)
{
    const std::string text = "one\r\ntwo\r\n";
    TNameList* list = SplitText(text, true);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Count, 3);
    EXPECT_EQ(list->At(0)->View(), "one\r\n");
    EXPECT_EQ(list->At(1)->View(), "two\r\n");
    EXPECT_EQ(list->At(2)->View(), "");
    char* joined = JoinNameList(list);
    EXPECT_EQ(std::string(joined), text);
    // The joined text is an allocation of its own: CStrFree releases it, and DisposeObject
    // releases the list.
    CStrFree(joined);
    DisposeObject(list);
}

TEST(NameItems, LongPiecesAreCutAt255)
{
    const std::string line(600, 'x');
    // Both ways of splitting cut 600 characters into 255, 255 and 90. The cuts add no separator,
    // so joining gives the same line back.
    for (bool byLines : {true, false}) {
        TNameList* list = SplitText(line, byLines);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Count, 3);
        EXPECT_EQ(list->At(0)->View().size(), 255u);
        EXPECT_EQ(list->At(1)->View().size(), 255u);
        EXPECT_EQ(list->At(2)->View().size(), 90u);
        char* joined = JoinNameList(list);
        EXPECT_EQ(std::string(joined), line);
        CStrFree(joined);
        DisposeObject(list);
    }
    // Not by lines, line feeds do not cut.
    TNameList* list = SplitText("a\nb", false);
    ASSERT_EQ(list->Count, 1);
    DisposeObject(list);
}

TEST(NameItems, JoiningAnEmptyListAnswersNothing)
{
    TNameList list(5, 5);
    // The answer is a null pointer, not an empty text, for an empty list as well as for a missing
    // one, so callers must test it before use.
    EXPECT_EQ(JoinNameList(&list), nullptr);
    EXPECT_EQ(JoinNameList(nullptr), nullptr);
}

TEST(NameItems, TextListsCompareCase)
{
    TTextList list(5, 5);
    AddTextIfAbsent(&list, "Name");
    AddTextIfAbsent(&list, "name");
    AddTextIfAbsent(&list, "Name");
    // The second "Name" is found and not added, while "name" differs in case and counts as another
    // text.
    EXPECT_EQ(list.Count, 2);
    std::int32_t index = 0;
    EXPECT_TRUE(FindText(&list, "name", index));
    EXPECT_FALSE(FindText(&list, "NAME", index));

    TNamedItemList named(5, 5);
    named.AddItem(CreateNamedText("x", "1"));
    named.AddItem(CreateNamedList("list"));
    EXPECT_TRUE(DeleteNamedItem(&named, "x"));
    EXPECT_FALSE(DeleteNamedItem(&named, "x"));
    // The item "list" stays; the second delete of "x" found nothing and changed nothing.
    EXPECT_EQ(named.Count, 1);
}

// Counted texts order as CompareShort orders them: bytes unsigned, a
// prefix first, empty and missing texts alike.
TEST(NameItems, CountedTextsOrderAsShortStrings)
{
    // The eleven texts give 121 ordered pairs, so each pair is compared both ways round and with
    // itself. The high bytes matter: \xC0 is 192 and sorts after "b" (98), but read as a signed
    // char it would be -64 and sort before it. "10" comes before "2" because bytes are compared,
    // not numbers.
    const char* const texts[] = {"", "a", "ab", "b", "B", "\xC0", "\xE0\xE1", "1", "10", "2", "\xFF"};
    for (const char* a : texts)
        for (const char* b : texts) {
            HeapStr x = NewHeapStr(a), y = NewHeapStr(b);
            EXPECT_EQ(CompareCountedTexts(x, y), CompareShort(ShortStr(a), ShortStr(b))) << a << " / " << b;
            DisposeHeapStr(x);
            DisposeHeapStr(y);
        }
    HeapStr empty = NewHeapStr("");
    EXPECT_EQ(CompareCountedTexts(nullptr, empty), 0);
    DisposeHeapStr(empty);
}
