// The run-time loaders of the argument forms over a stand-in of the
// interpreter's readers: values, inline bytes and versions of the byte
// code; and the timing helpers.
#include "builtins_support.h"

#include <deque>
#include <random>

#include "script/builtins/argument_source.h"
#include "script/builtins/high_res_timer.h"
#include "script/builtins/field_info.h"
#include "script/builtins/print_forms.h"
#include "script/builtins/record_list_forms.h"
#include "script/builtins/table_list_forms.h"
#include "script/runtime/text_lines.h"

namespace {

struct TQueue {
    std::deque<std::pair<ValueBuffer, ValueType>> Values;
    std::deque<std::uint8_t> Bytes;
    bool NewCode = true;  // version 1.012 and later
    bool Before1010 = false;  // a program of 1.009
    const char* Version = nullptr;  // else a program of this version
    std::uint8_t Byte = 0;
};
TQueue Queue;

void PushNumber(long double x)
{
    ValueBuffer v;
    v.SetNumber(x);
    Queue.Values.emplace_back(v, TypeNumber);
}

void PushText(const std::string& s)
{
    ValueBuffer v;
    v.Text = ShortStr(s);
    Queue.Values.emplace_back(v, TypeString);
}

void PushDate(DayNumber d)
{
    ValueBuffer v;
    v.SetDate(d);
    Queue.Values.emplace_back(v, TypeDate);
}

bool FetchAny(TScriptContext*, ValueBuffer& value, ValueType& type)
{
    if (Queue.Values.empty())
        return false;
    value = Queue.Values.front().first;
    type = Queue.Values.front().second;
    Queue.Values.pop_front();
    return true;
}

bool Fetch(TScriptContext* run, ValueBuffer& value, ValueType type)
{
    ValueType found = 0;
    return FetchAny(run, value, found) && found == type;
}

const std::uint8_t* FetchCode(TScriptContext*, int count)
{
    if (count != 1 || Queue.Bytes.empty())
        return nullptr;
    Queue.Byte = Queue.Bytes.front();
    Queue.Bytes.pop_front();
    return &Queue.Byte;
}

bool VersionAtLeast(TScriptContext*, const char* version)
{
    if (Queue.Version != nullptr)
        return std::string(version) <= Queue.Version;
    if (Queue.Before1010)
        return std::string(version) < "1.010";
    return Queue.NewCode || std::string(version) <= "1.010";
}

class FormLoaderTest : public RegistryTest {
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        Queue = TQueue();
        RunArgumentReaders.Fetch = Fetch;
        RunArgumentReaders.FetchAny = FetchAny;
        RunArgumentReaders.FetchCode = FetchCode;
        RunArgumentReaders.CodeVersionAtLeast = VersionAtLeast;
    }
    void TearDown() override
    {
        RunArgumentReaders = TRunArgumentReaders();
        RegistryTest::TearDown();
    }
    // Loads form id into a fresh block; the queue must be used up.
    bool Load(int id)
    {
        const TArgumentForm* form = FormById(id);
        EXPECT_NE(form, nullptr);
        EXPECT_NE(form->Load, nullptr) << id;
        block_.assign(form->BlockSize, 0);
        const bool ok = form->Load(nullptr, block_.data());
        return ok;
    }
    TBlock Block() { return TBlock(block_.data(), block_.size()); }
    std::vector<std::uint8_t> block_;
};

}  // namespace

TEST_F(FormLoaderTest, FixedFormsFillTheirLayouts)
{
    PushText("ABCDE");
    PushNumber(2);
    PushNumber(255);
    ASSERT_TRUE(Load(6));
    EXPECT_EQ(Block().Text(0).Str(), "ABCDE");
    EXPECT_EQ(Block().Byte(256), 2);
    EXPECT_EQ(Block().Byte(257), 255);

    PushNumber(1.2345L);
    PushNumber(65535);  // the compiler's mark of a missing count of decimals
    ASSERT_TRUE(Load(23));
    EXPECT_EQ(Block().Int(10), 2);

    ValueBuffer flag;
    flag.SetLogical(true);
    Queue.Values.emplace_back(flag, TypeLogical);
    PushNumber(1);
    PushText("b");
    ASSERT_TRUE(Load(4));
    EXPECT_EQ(Block().Byte(0), 1);
    EXPECT_EQ(Block().Byte(1), TypeNumber);
    EXPECT_EQ(Block().Byte(2), TypeString);
    EXPECT_EQ(Block().Text(259).Str(), "b");

    PushNumber(1);
    PushNumber(2);
    ASSERT_TRUE(Load(9));
    EXPECT_EQ(Block().Byte(512), TypeNumber);
    PushNumber(1);
    PushText("x");
    EXPECT_FALSE(Load(9));  // the second value must have the first's type
    Queue = TQueue();

    PushNumber(5);
    PushText("6");
    PushNumber(2024.4L);
    ASSERT_TRUE(Load(5));
    EXPECT_EQ(Block().Int(0), 5);
    EXPECT_EQ(Block().Int(4), 6);
    EXPECT_EQ(Block().Int(8), 2024);
    Queue = TQueue();
    PushDate(1);
    EXPECT_FALSE(Load(5));
    EXPECT_TRUE(HasMessageStarting(22086));
}

// The mail's subject came with version 1.009 and the attribute selection
// with 1.014: older programs have no marking byte to read.
TEST_F(FormLoaderTest, MailAndAttributeFormsReadTheirMarksFromTheirVersions)
{
    TTextVariable* lines = CreateTextVariable("L");
    ASSERT_NE(lines, nullptr);
    for (const char* version : {"1.008", "1.009", "1.013", "1.014"}) {
        const bool mailMark = std::string(version) >= "1.009";
        const bool selectionMark = std::string(version) >= "1.014";
        Queue = TQueue();
        Queue.Version = version;
        for (const char* text : {"smtp", "from", "text", "a|b"})
            PushText(text);
        Queue.Bytes = {1};
        if (mailMark)
            PushText("subject");
        ASSERT_TRUE(Load(128)) << version;
        EXPECT_EQ(Block().Text(512).Str(), mailMark ? "subject" : "") << version;
        EXPECT_EQ(Queue.Bytes.size(), mailMark ? 0u : 1u) << version;
        CStrFree(static_cast<char*>(Block().Pointer(768)));
        CStrFree(static_cast<char*>(Block().Pointer(772)));

        Queue = TQueue();
        Queue.Version = version;
        PushText("file.txt");
        ValueBuffer object;
        object.SetObject(lines);
        Queue.Values.emplace_back(object, TypeTextLines);
        Queue.Bytes = {1};
        if (selectionMark)
            PushText("size");
        ASSERT_TRUE(Load(138)) << version;
        EXPECT_EQ(Block().Text(260).Str(), selectionMark ? "size" : "") << version;
        EXPECT_TRUE(Queue.Values.empty()) << version;
    }
    DisposeObject(lines);
}

TEST_F(FormLoaderTest, OptionalArgumentsFollowTheirBytesAndVersions)
{
    // Open with its optional text: read from 1.011 on.
    PushText("a.xml");
    Queue.Bytes = {1};
    PushText("opt");
    ASSERT_TRUE(Load(139));
    EXPECT_EQ(Block().Text(256).Str(), "opt");
    Queue = TQueue();
    Queue.NewCode = false;  // a program of 1.010: no flag byte at all
    PushText("a.xml");
    ASSERT_TRUE(Load(139));
    EXPECT_TRUE(Queue.Values.empty());
    EXPECT_EQ(Block().Text(256).Str(), "");

    // Save: the file byte always, the text byte from 1.012 on.
    Queue = TQueue();
    PushText("C1");
    Queue.Bytes = {1, 1};
    PushText("out.xml");
    PushText("mode");
    ASSERT_TRUE(Load(110));
    EXPECT_EQ(Block().Text(512).Str(), "out.xml");
    EXPECT_EQ(Block().Text(256).Str(), "mode");
    Queue = TQueue();
    Queue.NewCode = false;
    Queue.Bytes = {1};
    PushText("C1");
    PushText("out.xml");
    ASSERT_TRUE(Load(110));
    EXPECT_EQ(Block().Text(256).Str(), "");

    // Insert without a position: the block keeps 0 (the body passes -1).
    Queue = TQueue();
    PushText("C1");
    PushText("row");
    Queue.Bytes = {0};
    ASSERT_TRUE(Load(115));
    EXPECT_EQ(Block().Int(512), 0);

    // Broken code: a missing inline byte fails the load.
    Queue = TQueue();
    PushText("C1");
    PushText("row");
    EXPECT_FALSE(Load(115));
}

TEST_F(FormLoaderTest, MoveKinds)
{
    PushText("C1");
    Queue.Bytes = {6};
    ASSERT_TRUE(Load(114));
    EXPECT_EQ(Block().Byte(256), 6);
    Queue = TQueue();
    PushText("C1");
    Queue.Bytes = {0};
    PushNumber(3);
    ASSERT_TRUE(Load(114));
    EXPECT_EQ(Block().Byte(256), 252);
    EXPECT_EQ(Block().Int(513), 3);
    Queue = TQueue();
    PushText("C1");
    Queue.Bytes = {0};
    PushText("row");
    ASSERT_TRUE(Load(114));
    EXPECT_EQ(Block().Byte(256), 251);
    EXPECT_EQ(Block().Text(257).Str(), "row");
    Queue = TQueue();
    PushText("C1");
    Queue.Bytes = {0};
    PushDate(5);
    EXPECT_FALSE(Load(114));
    EXPECT_TRUE(HasMessageStarting(14621));
}

TEST_F(FormLoaderTest, ListsRefuseBrokenCode)
{
    // A field type that no table has, and a count past the operands.
    PushText("T");
    Queue.Bytes = {1, 0, 9};
    PushText("F");
    EXPECT_FALSE(Load(53));
    Queue = TQueue();
    PushText("T");
    Queue.Bytes = {2, 0, TypeDate};
    PushText("F");
    EXPECT_FALSE(Load(53));
    Queue = TQueue();
    Queue.Bytes = {3, 0};
    PushText("A");
    PushNumber(1);
    EXPECT_FALSE(Load(141));
    // No list at all: an empty one, which the search refuses itself.
    Queue = TQueue();
    Queue.Bytes = {0, 0};
    ASSERT_TRUE(Load(141));
    auto* list = static_cast<TItemCollection*>(Block().Pointer(0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count, 0);
    FreeConditionArgs(block_.data());
    // The flags of the output built-in: the file name only with its flag.
    Queue = TQueue();
    Queue.Bytes = {PrintFileGiven | PrintToLog, 0, 0};
    PushText("F.LOG");
    PushNumber(3);
    ASSERT_TRUE(Load(89));
    EXPECT_EQ(Block().Text(2).Str(), "F.LOG");
    EXPECT_EQ(Block().Byte(259), TypeNumber);
    // Before 1.013 neither the flags nor the "&" byte are there.
    Queue = TQueue();
    Queue.NewCode = false;
    PushNumber(3);
    ASSERT_TRUE(Load(89));
    EXPECT_EQ(Block().Byte(0), 0);

    // A styled field before 1.010: one last argument, bold or a font.
    Queue = TQueue();
    Queue.NewCode = false;
    Queue.Before1010 = true;
    for (int i = 0; i < 4; ++i)
        PushNumber(i);
    PushText("v");
    for (int i = 0; i < 3; ++i)
        PushNumber(i);
    ValueBuffer bold;
    bold.SetLogical(true);
    Queue.Values.emplace_back(bold, TypeLogical);
    ASSERT_TRUE(Load(77));
    EXPECT_EQ(Block().Byte(583), 1);
    EXPECT_TRUE(Queue.Values.empty());

    // A posting that cannot be copied; a spreadsheet function and a module
    // request that do not exist.
    Queue = TQueue();
    Queue.Values.emplace_back(ValueBuffer(), TypePosting);
    ValueBuffer given;
    Queue.Values.emplace_back(given, TypeLogical);
    PushNumber(-1);
    EXPECT_FALSE(Load(47));
    EXPECT_TRUE(HasMessageStarting(22148));
    for (std::uint8_t number : {0, 51}) {
        Queue = TQueue();
        Queue.Bytes = {number};
        PushText("H");
        EXPECT_FALSE(Load(140)) << int(number);
    }
    Queue = TQueue();
    PushText("M");
    Queue.Bytes = {3, 0, 0, 0};
    EXPECT_FALSE(Load(137));

    // The choice from a list: options only from 1.016 on; a kind that is
    // no option fails.
    Queue = TQueue();
    Queue.NewCode = false;
    Queue.Values.emplace_back(ValueBuffer(), TypeTextLines);
    Queue.Bytes = {0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(Load(58));
    EXPECT_EQ(Block().Pointer(540), nullptr);
    EXPECT_EQ(Block().Number(526), 1);
    Queue = TQueue();
    Queue.Values.emplace_back(ValueBuffer(), TypeTextLines);
    Queue.Bytes = {0, 0, 0, 0, 0, 0, 0, 0, 1, 9};
    PushText("x");
    EXPECT_FALSE(Load(58));
}

TEST(HighResTimer, SecondsAreSeconds)
{
    InitHighResTimer();
    ASSERT_GE(PerformanceFrequency, 1);
    const double start = ElapsedTicks();
    EXPECT_NEAR(CounterDifference(start + double(PerformanceFrequency), start), 1.0, 1e-9);
    const double since = SecondsSinceTicks(start - double(PerformanceFrequency));
    EXPECT_GE(since, 1.0);
    EXPECT_LT(since, 60.0);
}

TEST_F(FormLoaderTest, RandomOperandsNeverOverrunTheBlock)
{
    std::mt19937 random(77);
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        Queue = TQueue();
        Queue.NewCode = random() % 2 == 0;
        const int values = int(random() % 7);
        for (int i = 0; i < values; ++i) {
            switch (random() % 4) {
            case 0: PushNumber(static_cast<long double>(int(random() % 2000) - 1000) / 3); break;
            case 1: PushText(std::string(random() % 300, char('a' + random() % 26))); break;
            case 2: PushDate(DayNumber(random() % 70000)); break;
            default: {
                ValueBuffer v;
                v.SetLogical(random() % 2 == 0);
                Queue.Values.emplace_back(v, TypeLogical);
            }
            }
        }
        const int bytes = int(random() % 4);
        for (int i = 0; i < bytes; ++i)
            Queue.Bytes.push_back(std::uint8_t(random() % 3 == 0 ? random() % 256 : random() % 2));
        const int id = 1 + int(random() % 160);
        const TArgumentForm* form = FormById(id);
        if (form == nullptr || form->Load == nullptr || id == 98 || id == 153 || id == 154 || id == 158 || id == 159)
            continue;  // forms with objects or variables need the run time's objects
        // A guard zone after the block shows any write beyond its size.
        std::vector<std::uint8_t> block(form->BlockSize + 64, 0xA5);
        std::fill(block.begin(), block.begin() + form->BlockSize, 0);
        loaded += form->Load(nullptr, block.data()) ? 1 : 0;
        for (std::size_t i = form->BlockSize; i < block.size(); ++i)
            ASSERT_EQ(block[i], 0xA5) << "form " << id;
    }
    EXPECT_GT(loaded, 0);
}

// A record list's arguments as programs of two format versions hold them:
// before 1.013 no options follow, before 1.015 no named-list flag; every
// cut of the code fails cleanly.
TEST_F(FormLoaderTest, RecordListArgumentsFollowTheProgramVersion)
{
    const struct {
        bool NewCode;
        std::vector<std::uint8_t> Bytes;
        std::string Options;
    } cases[] = {
        {false, {1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0}, ""},
        {true, {1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 4}, "4:3"},
    };
    for (const auto& c : cases) {
        for (std::size_t cut = 0; cut <= c.Bytes.size(); ++cut) {
            Queue = TQueue();
            Queue.NewCode = c.NewCode;
            Queue.Bytes.assign(c.Bytes.begin(), c.Bytes.begin() + std::ptrdiff_t(cut));
            PushText("T");
            PushText("a");
            PushNumber(7);
            if (!c.Options.empty())
                PushNumber(3);
            const bool ok = Load(28);
            if (cut < c.Bytes.size()) {
                EXPECT_FALSE(ok) << cut;
                continue;
            }
            ASSERT_TRUE(ok) << c.NewCode;
            EXPECT_TRUE(Queue.Bytes.empty() && Queue.Values.empty());
            const TBlock b = Block();
            EXPECT_EQ(b.Text(RecordListTitleAt).Str(), "T");
            EXPECT_EQ(b.Int(RecordListKeyAt), 1);
            auto* columns = static_cast<TItemCollection*>(b.Pointer(RecordListColumnsAt));
            ASSERT_TRUE(columns != nullptr && columns->Count == 1);
            auto* column = static_cast<TFieldInfo*>(columns->ItemAt(0));
            EXPECT_EQ(HeapStrView(column->Name), "A");
            EXPECT_EQ(column->Width, 7);
            EXPECT_EQ(column->Flags, std::uint32_t(ColumnKey | ColumnReadOnly));
            std::string options;
            if (auto* list = static_cast<TItemCollection*>(b.Pointer(RecordListOptionsAt)))
                for (std::int32_t i = 0; i < list->Count; ++i) {
                    auto* option = static_cast<TListOption*>(list->ItemAt(i));
                    options += std::to_string(option->Kind) + ":" + std::to_string(int(option->Value.Number()));
                }
            EXPECT_EQ(options, c.Options);
            FreeRecordListArgs(block_.data());
        }
    }
}

// Mutated argument code of both variants: a clean failure or a block that
// frees, never a crash or a read past the code.
TEST_F(FormLoaderTest, MutatedRecordListCodeFailsCleanly)
{
    // A plain code, an edit code with a column's field handler and a
    // "@@" option, and an edit code of a named list with a reference.
    const struct {
        bool NewCode;
        std::vector<std::uint8_t> Bytes;
    } seeds[] = {
        {false, {1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 4}},
        {true, {1, 1, 1, 0, 1, 0, 0, 1, 1, 0, 1, 4, 0, 0, 0, 9, 9, 9, 9, 0, 0, 0, 1, 255}},
        {true, {1, 1, 1, 1, 1, 0, 4, 0, 0, 0, 9, 9, 9, 9, 0, 0, 0, 0}},
    };
    std::mt19937 random(54);
    for (int round = 0; round < 6000; ++round) {
        const auto& seed = seeds[round % 3];
        std::vector<std::uint8_t> bytes = seed.Bytes;
        for (int n = 1 + int(random() % 3); n > 0; --n) {
            const std::size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0: bytes[at] = std::uint8_t(random()); break;
            case 1: bytes.erase(bytes.begin() + std::ptrdiff_t(at)); break;
            default: bytes.insert(bytes.begin() + std::ptrdiff_t(at), std::uint8_t(random() % 16)); break;
            }
            if (bytes.empty())
                bytes.push_back(0);
        }
        Queue = TQueue();
        Queue.NewCode = seed.NewCode;
        Queue.Bytes.assign(bytes.begin(), bytes.end());
        for (int i = 0; i < 6; ++i)
            (random() % 2 != 0) ? PushText("a") : PushNumber(static_cast<long double>(random() % 300) - 20);
        const bool loaded = Load(round % 2 == 0 ? 28 : 29);
        const TBlock b = Block();
        // A failure keeps nothing in the block; a load holds its column list.
        EXPECT_EQ(b.Pointer(RecordListColumnsAt) != nullptr, loaded) << round;
        if (!loaded) {
            EXPECT_EQ(b.Pointer(RecordListOptionsAt), nullptr) << round;
            EXPECT_EQ(b.Pointer(RecordListHandlersAt), nullptr) << round;
            continue;
        }
        FreeRecordListArgs(block_.data());
        EXPECT_EQ(b.Pointer(RecordListColumnsAt), nullptr) << round;
        EXPECT_EQ(b.Pointer(RecordListOptionsAt), nullptr) << round;
        EXPECT_EQ(b.Pointer(RecordListHandlersAt), nullptr) << round;
    }
}
