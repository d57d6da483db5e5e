// Searching blanks: the texts a blank offers the find control in their
// order with their place texts, the provider table as the control calls it,
// the place texts parsed back, and hostile input (mutated places and blank
// files) answered without a crash or a window left behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "blank_test_support.h"
#include "sample_blanks.h"
#include "blanks/archive/byte_stream.h"
#include "blanks/elements/button_element.h"
#include "blanks/elements/chart_element.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/elements/frame_element.h"
#include "blanks/elements/image_element.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "blanks/search/blank_search.h"
#include "blanks/viewer/view_factory.h"

namespace {

// The defaulted comparison covers both strings, so an item matches only when its place and its
// text are both equal.
struct Found {
    std::wstring Place, Text;
    friend bool operator==(const Found&, const Found&) = default;
};

// Converts code page 1251 bytes to UTF-16. Each byte gives one wide character, so the input size
// is room enough, and the explicit length means no terminator is counted. Empty input makes the
// conversion return 0, which gives an empty string.
std::wstring Wide(const std::string& ansi)
{
    std::wstring wide(ansi.size(), L'\0');
    const int n = MultiByteToWideChar(1251, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                                      static_cast<int>(wide.size()));
    wide.resize(static_cast<size_t>(n > 0 ? n : 0));
    return wide;
}
std::wstring W(const char* utf8) { return Wide(Cp1251(utf8)); }

// Every test works on one blank file in the temporary folder: a helper writes it, the search or a
// view reads it from disk, and TearDown deletes it.
class BlankSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        // GetTempPathA returns the folder with its closing backslash, so the name is appended
        // directly.
        path = std::string(temp) + "lv_search_demo.blw";
    }
    void TearDown() override { DeleteFileA(path.c_str()); }

    // Replaces the whole file. The stream is a temporary that closes at the end of the statement,
    // so the bytes are on disk before a provider opens the path.
    void WriteBytes(const std::string& bytes) const
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void WriteModel(TBlankModel& model) const
    {
        TByteStream out;
        // StoreBinary returning true counts as a failure here. A failed ASSERT leaves only this
        // helper, not the test that called it.
        ASSERT_FALSE(model.StoreBinary(out));
        WriteBytes(std::string(out.Bytes().begin(), out.Bytes().end()));
    }
    // Every element kind, a title with two variants, an empty part.
    void WriteDemo() const
    {
        TBlankModel model;
        TBlankHeader& h = model.Header;
        // The tilde separates two title variants, and the search is expected to list each as an
        // item of its own.
        h.Title.SetText(Cp1251("Акт~Акт сверки"));
        h.Part.SetText("");
        h.Archive.SetText("DEMO.BAR");
        BlankSetSetupProgram(h, "SETUP.SRC");
        h.FirstIdent.SetText("NUM");
        h.Idents[1].SetText("DAY");
        model.Lines = {TTextLine(Cp1251("Сумма:")), TTextLine(""), TTextLine(Cp1251("Итого"))};
        auto field = std::make_unique<TFieldElement>(&model, 10, 0, 12, 1);
        FieldSetSource(*field, "Sum");
        FieldSetComment(*field, Cp1251("Сумма документа"));
        model.Elements.push_back(std::move(field));
        // The frame gives no item: the expected list goes from the items of Sum straight to those
        // of Calc.
        model.Elements.push_back(std::make_unique<TFrameElement>(&model, 0, 0, 30, 3));
        auto button = std::make_unique<TButtonElement>(&model, 30, 0, 10, 1);
        button->Name.SetText("Calc");
        button->Text.SetText(Cp1251("Расчёт"));
        button->EventName.SetText("OnCalc");
        button->DataVersion = 1;
        model.Elements.push_back(std::move(button));
        auto box = std::make_unique<TCheckboxElement>(&model, 30, 2, 10, 1);
        box->Variable.SetText("Flag");
        box->Text.SetText(Cp1251("Срочно"));
        box->Comment.SetText(Cp1251("Отметка"));
        box->EventName.SetText("");  // no event: no item
        model.Elements.push_back(std::move(box));
        model.Formulae = {TTextLine("x = Sum"), TTextLine("")};
        WriteModel(model);
    }

    // The provider's items as the find control reads them.
    std::vector<Found> Search(std::uint32_t flags = 1, const wchar_t* key = L"blank") const
    {
        const TSeekProvider& provider = BlankSearchProvider();
        // The request holds only a pointer into this string, so it must stay alive while the
        // request is used.
        const std::wstring file = Wide(path);
        TSeekOpenRequest request{file.c_str(), 0, key, flags};
        void* context = provider.Open(&request);
        std::vector<Found> found;
        // An empty result can therefore mean a refused open as well as a blank without items.
        if (!context)
            return found;
        // The limit of 1000 ends the loop even if a damaged blank keeps the provider from
        // reporting its end.
        while (!provider.AtEnd(context, 1) && found.size() < 1000) {
            wchar_t place[256] = {}, text[1024] = {};
            // The place has to be read before the text, because the text call with step 2 moves on
            // to the next item. Both calls are given one character less than the buffer holds, and
            // the strings are built from the returned lengths.
            const int placeLength = provider.Place(context, place, 255);
            const int textLength = provider.TextW(context, 2, text, 1023);
            found.push_back({std::wstring(place, placeLength), std::wstring(text, textLength)});
        }
        provider.Close(context);
        return found;
    }

    std::string path;
};

// Compares the full list, so an extra, missing or moved item fails the test. Lines and formulae
// are numbered from 1, and empty ones still take a number: the empty second line is listed as
// number 2.
TEST_F(BlankSearchTest, ItemsComeInHeaderLineElementFormulaeOrderWithTheirPlaces)
{
    WriteDemo();
    const std::vector<Found> expected{
        {W("Заголовок"), W("Акт")},
        {W("Заголовок"), W("Акт сверки")},
        {W("Раздел"), L""},  // an empty part still gives its item
        {W("Файл"), L"DEMO.BAR"},
        {W("Файл"), L"SETUP.SRC"},
        {W("Идентификатор"), L"NUM"},
        {W("Идентификатор"), L"DAY"},
        {W("Строка:1"), W("Сумма:")},
        {W("Строка:2"), L""},
        {W("Строка:3"), W("Итого")},
        {W("Элемент:Sum"), L"Sum"},
        {W("Элемент:Sum"), W("Сумма документа")},
        {W("Элемент:Calc"), L"Calc"},
        {W("Элемент:Calc"), W("Расчёт")},
        {W("Элемент:Calc"), L"OnCalc"},
        {W("Элемент:Flag"), L"Flag"},
        {W("Элемент:Flag"), W("Срочно")},
        {W("Элемент:Flag"), W("Отметка")},
        {W("Формула:1"), L"x = Sum"},
        {W("Формула:2"), L""},
    };
    const std::vector<Found> found = Search();
    // Must stop the test on a mismatch, since the loop below indexes found by the size of
    // expected.
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(found[i], expected[i]) << i;
    // No window of this class may remain once the search has closed its context.
    EXPECT_EQ(FindWindowA("LVTVIEWFRAMEHIDDEN", nullptr), nullptr);
}

TEST_F(BlankSearchTest, ATitleWithoutTildeGivesOneTitleItemAndEveryPlaceParsesBack)
{
    TBlankModel model;
    model.Header.Title.SetText(Cp1251("Счёт"));
    TSearchItems items;
    EnumBlankSearchTexts(model, items);
    ASSERT_GE(items.size(), 2u);
    // Kind 1 followed directly by kind 2 shows that the title gave a single item; a second variant
    // would put another kind 1 at index 1.
    EXPECT_EQ(items[0].Kind, 1);
    EXPECT_EQ(items[1].Kind, 2);
    for (const TSearchItem& item : items) {
        // The number starts at -1 and the name is fresh for each item, so the comparisons below
        // check what the parser itself stored.
        std::int32_t number = -1;
        std::string name;
        EXPECT_EQ(ParseFoundPlace(FoundPlaceText(item), number, name), item.Kind) << FoundPlaceText(item);
        EXPECT_EQ(number, item.Number);
        EXPECT_EQ(name, item.Name);
    }
}

TEST_F(BlankSearchTest, PlaceTextsParseByTheTable)
{
    // Kind 0 means the text is no place. Kinds 1 to 4 stand alone, 5 and 7 need a number, and 6
    // needs a name. Spaces around the parts and doubled colons are accepted, while letter case has
    // to match. A number too large for 32 bits, such as 99999999999, is refused rather than
    // wrapped.
    struct Case {
        const char* place;
        int kind;
        int number;
        const char* name;
    } const cases[] = {
        {"Заголовок", 1, 0, ""},
        {" Раздел ", 2, 0, ""},
        {"Идентификатор", 3, 0, ""},
        {"Файл", 4, 0, ""},
        {"Строка:12", 5, 12, ""},
        {"Строка :: 7", 5, 7, ""},
        {"Строка:x7", 0, 0, ""},
        {"Строка:-1", 0, 0, ""},
        {"Строка", 0, 0, ""},
        {"Элемент: Sum ", 6, 0, "Sum"},
        {"Формула:3", 7, 3, ""},
        {"Формула:3:4", 0, 0, ""},
        {"Заголовок:1", 0, 0, ""},
        {"заголовок", 0, 0, ""},
        {"", 0, 0, ""},
        {":::", 0, 0, ""},
        {"12", 0, 0, ""},
        {"Строка:99999999999", 0, 0, ""},
    };
    for (const Case& c : cases) {
        // Both outputs start with values no case expects, which proves that the parser resets them
        // to 0 and an empty name even when it refuses the text.
        std::int32_t number = -1;
        std::string name = "old";
        EXPECT_EQ(ParseFoundPlace(Cp1251(c.place), number, name), c.kind) << c.place;
        EXPECT_EQ(number, c.number) << c.place;
        EXPECT_EQ(name, c.name) << c.place;
    }
}

TEST_F(BlankSearchTest, TheControlGetsNoContextWithoutFlagBitZeroForOtherKeysOrUnreadableBlanks)
{
    WriteDemo();
    EXPECT_TRUE(Search(0).empty());
    // Flag value 2 has bit 0 clear, so it is refused just like 0.
    EXPECT_TRUE(Search(2).empty());
    EXPECT_TRUE(Search(1, L"text").empty());
    // The same file does list items with the right flag and key, so the empty results above come
    // from the request and not from the blank.
    EXPECT_FALSE(Search(1).empty());
    WriteBytes("not a blank");
    EXPECT_TRUE(Search(1).empty());
    DeleteFileA(path.c_str());
    EXPECT_TRUE(Search(1).empty());
    const TSeekProvider& provider = BlankSearchProvider();
    EXPECT_EQ(provider.Marker, -1);
    EXPECT_EQ(provider.Open(nullptr), nullptr);
    EXPECT_EQ(FindWindowA("LVTVIEWFRAMEHIDDEN", nullptr), nullptr);
}

TEST_F(BlankSearchTest, TheProviderWritesAtMostTheSizeItIsGiven)
{
    WriteDemo();
    const TSeekProvider& provider = BlankSearchProvider();
    const std::wstring file = Wide(path);
    TSeekOpenRequest request{file.c_str(), 0, L"blank", 1};
    void* context = provider.Open(&request);
    ASSERT_NE(context, nullptr);
    wchar_t wide[8];
    // The filler shows how far a call wrote: the first character past the given size must still be
    // '#'.
    std::fill(std::begin(wide), std::end(wide), L'#');
    EXPECT_EQ(provider.Place(context, wide, 3), 3);
    // Place fills all three characters without adding a terminator, so callers have to rely on the
    // returned length.
    EXPECT_EQ(std::wstring(wide, 4), W("Заг") + L"#");
    char ansi[8];
    std::fill(std::begin(ansi), std::end(ansi), '#');
    EXPECT_EQ(provider.TextA(context, 1, ansi, 2), 2);  // step 1 stays on the item
    EXPECT_EQ(std::string(ansi, 3), Cp1251("Ак") + "#");
    std::fill(std::begin(wide), std::end(wide), L'#');
    EXPECT_EQ(provider.TextW(context, 2, wide, 5), 3);
    // The return value counts the three characters of the text, while the rest of the given five
    // is filled with zeros. The sixth character stays untouched.
    EXPECT_EQ(std::wstring(wide, 6), W("Акт") + std::wstring(2, L'\0') + L"#");
    EXPECT_EQ(provider.TextW(context, 2, wide, 0), 0);
    EXPECT_FALSE(provider.AtEnd(context, 2));
    provider.Close(context);
}

TEST_F(BlankSearchTest, MutatedPlacesAndMutatedBlanksNeverCrash)
{
    // The fixed seed repeats the same mutations on every run, so a failure can be reproduced.
    std::mt19937 random(46);
    const std::vector<std::string> places{Cp1251("Строка:12"), Cp1251("Элемент:Sum"), Cp1251("Формула:3"),
                                          Cp1251("Заголовок")};
    for (int i = 0; i < 20000; ++i) {
        std::int32_t number = 0;
        std::string name;
        const std::string place = MutateBytes(places[static_cast<size_t>(i) % places.size()], random);
        const int kind = ParseFoundPlace(place, number, name);
        // Mutated text may still parse as any kind, so only the ranges are checked: a kind from 0
        // to 7 and a number that is not negative.
        EXPECT_TRUE(kind >= 0 && kind <= 7);
        EXPECT_GE(number, 0);
    }
    const std::string sample = BuildBlank(StoredKindsSample());
    int listed = 0;
    for (int i = 0; i < 1000; ++i) {
        WriteBytes(MutateBytes(sample, random));
        // Counts the mutated blanks that still gave items. At least one must, or the loop would
        // have exercised nothing but refusals.
        listed += Search().empty() ? 0 : 1;
    }
    EXPECT_GT(listed, 0);
    EXPECT_EQ(FindWindowA("LVTVIEWFRAMEHIDDEN", nullptr), nullptr);
}

TEST_F(BlankSearchTest, AViewRunsItsJobOnceOverTheReadBlankAndRefusesToCloseMeanwhile)
{
    WriteDemo();
    int runs = 0;
    // Starts as true so that the false expected below can only come from the job's own CanClose
    // call.
    bool closable = true;
    std::string title;
    // The job runs before RunOverBlank returns, so it may capture locals by reference. The address
    // of runs also goes in as the data argument, to check that it reaches the job unchanged.
    EXPECT_TRUE(RunOverBlank(path, [&](TBlankDocView& view, void* data) {
        ++runs;
        title = view.Blank.Header.Title.Text();
        closable = view.CanClose();
        EXPECT_EQ(data, &runs);
        EXPECT_TRUE(view.Busy);
        EXPECT_FALSE(view.Loading);
    }, &runs));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(title, Cp1251("Акт~Акт сверки"));
    EXPECT_FALSE(closable);
    EXPECT_EQ(FindWindowA("LVTVIEWFRAMEHIDDEN", nullptr), nullptr);
    // A file that does not exist gives false and the job is not called, so runs stays at 1.
    EXPECT_FALSE(RunOverBlank(path + ".none", [&](TBlankDocView&, void*) { ++runs; }));
    EXPECT_EQ(runs, 1);
}

}  // namespace
