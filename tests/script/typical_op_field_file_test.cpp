// The field file of a compiled typical operation: its exact bytes, a round
// trip byte for byte, older files without flags, the write that never
// leaves a partial file, and a reader fuzz.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <cstring>
#include <random>

#include "core/file_swap.h"
#include "core/item_collection.h"
#include "script/builtins/typical_op_field_file.h"
#include "script/runtime/run_context.h"
#include "script_test_support.h"

namespace {

using TablePtr = std::unique_ptr<THandlerTable, void (*)(THandlerTable*)>;
// Checks a binary file format for form fields and markup labels by writing tables to bytes or disk
// and reading them back. The tests build a handler table with NewTable and AddField, then compare
// exact bytes, decoded fields or the refusal of damaged input. The layout they rely on is a
// 13-byte header, a 4-byte field count, the fields, a 4-byte label count and the labels. A
// successful read replaces the fields and labels already held, so one table can serve many reads.
TablePtr NewTable()
{
    return TablePtr(CreateHandlerTable(1, nullptr), [](THandlerTable* t) { DisposeObject(t); });
}

// Position and size are the same for every field; 12 and 2 come back as Width and Length, and
// style as State. An alternate name is written only if flags has kFieldHasAlternateName, so
// callers pass both together.
void AddField(THandlerTable* table, const char* name, std::uint8_t type, std::uint8_t style, std::uint16_t flags,
              const char* alternate = nullptr)
{
    TFormFieldDescriptor* field = CreateFormFieldDescriptor(name, type, style, 10, 3, 12, 2);
    field->Flags = flags;
    if (alternate != nullptr)
        AssignHeapStr(field->CaptionText, alternate);
    table->Descriptors->AddItem(field);
}

// The view carries its length, so zero bytes inside the text are kept.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

class FieldFileTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        folder_ = (std::filesystem::temp_directory_path() / "lv_field_files").string();
        // The folder name is fixed, so leftovers of a run that ended early are removed first.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder_);
        ScriptTest::TearDown();
    }
    std::string folder_;
};

TEST_F(FieldFileTest, EmptyTableIsHeaderAndTwoZeroCounts)
{
    auto table = NewTable();
    const std::string path = folder_ + "\\EMPTY.VFX";
    ASSERT_TRUE(WriteVfxFile(table.get(), {}, path));
    // The length 13 is given because the text contains zeros. The literal is split before 1.001,
    // as "\01" would be read as one octal escape.
    std::vector<std::uint8_t> expected = Bytes(std::string_view("LV\0VFTO\0" "1.001", 13));
    // 13 header bytes plus two 4-byte counts of zero make 21.
    expected.resize(21, 0);
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), expected);
    EXPECT_FALSE(WriteVfxFile(nullptr, {}, path));
}

// The four fields cover no flags, a flag without a name, an empty alternate name and a filled one.
// Comparing the bytes written again with the first ones also catches flag bits such as 0x10 that
// no other check looks at.
TEST_F(FieldFileTest, RoundTripByteForByte)
{
    auto table = NewTable();
    AddField(table.get(), "SUM", 1, 0, 0);
    AddField(table.get(), "DONE", 4, 4, kFieldClosesDialog);
    // An empty alternate name is kept as its length byte alone.
    AddField(table.get(), "PICK", 2, 7, kFieldHasAlternateName | 0x10, "");
    AddField(table.get(), "ACC", 2, 6, kFieldHasAlternateName, "Счёт");
    const std::vector<TMarkupLabel> labels = {{Cp("Сумма:"), 1, 3}, {"", 5, 4}};
    const std::vector<std::uint8_t> first = FieldFileBytes(table.get(), labels);

    auto read = NewTable();
    std::vector<TMarkupLabel> readLabels;
    ASSERT_TRUE(ReadFieldFileBytes(read.get(), readLabels, first, false));
    EXPECT_EQ(FieldFileBytes(read.get(), readLabels), first);
    EXPECT_EQ(readLabels, labels);
    ASSERT_EQ(read->Descriptors->Count, 4);
    auto* pick = static_cast<TFormFieldDescriptor*>(read->Descriptors->ItemAt(2));
    EXPECT_EQ(HeapStrView(pick->Name), "PICK");
    EXPECT_EQ(pick->State, 7);
    EXPECT_EQ(pick->Width, 12);
    EXPECT_EQ(pick->Length, 2);
    // "PICK": 1 + 4 + 16 + 2 + 2 bytes, then the empty alternate name's one byte.
    auto* done = static_cast<TFormFieldDescriptor*>(read->Descriptors->ItemAt(1));
    EXPECT_EQ(done->Flags, kFieldClosesDialog);

    // Through a file, with the names upper-cased and the handlers found by name.
    const std::string path = folder_ + "\\OP.VFX";
    ASSERT_TRUE(WriteVfxFile(table.get(), labels, path));
    std::vector<std::string> asked;
    auto upper = NewTable();
    // The callback is asked once per field, in file order, and its null answer doesn't make the
    // read fail.
    ASSERT_TRUE(ReadVfxFile(upper.get(), readLabels, path, true, [&](std::string_view name) -> TRootObject* {
        asked.emplace_back(name);
        return nullptr;
    }));
    EXPECT_EQ(asked, (std::vector<std::string>{"SUM", "DONE", "PICK", "ACC"}));
    EXPECT_EQ(readLabels[0].Text, Cp("СУММА:"));
    EXPECT_FALSE(ReadVfxFile(upper.get(), readLabels, folder_ + "\\NONE.VFX", false));
}

TEST_F(FieldFileTest, OlderVersionHasNoFlags)
{
    // A "1.000" file: no flags word, so no alternate name either.
    std::string bytes("LV\0VFTO\0" "1.000", 13);
    const std::int32_t one = 1, column = 7, line = 2, width = 9, decimals = 0, none = 0;
    bytes += std::string(1, '\3') + "SUM";
    for (std::int32_t v : {column, line, width, decimals})
        bytes.append(reinterpret_cast<const char*>(&v), 4);
    bytes += std::string("\1\0", 2);
    // The field count goes in after the record was appended, pushing it from offset 13 to 17. The
    // file is then 13 + 4 + 22 + 4 = 43 bytes.
    bytes.insert(13, reinterpret_cast<const char*>(&one), 4);
    bytes.append(reinterpret_cast<const char*>(&none), 4);
    auto table = NewTable();
    std::vector<TMarkupLabel> labels = {{"old", 1, 1}};
    ASSERT_TRUE(ReadFieldFileBytes(table.get(), labels, Bytes(bytes), false));
    ASSERT_EQ(table->Descriptors->Count, 1);
    auto* field = static_cast<TFormFieldDescriptor*>(table->Descriptors->ItemAt(0));
    EXPECT_EQ(field->Flags, 0);
    EXPECT_EQ(field->Column, 7);
    EXPECT_EQ(field->ValueKind, 1);
    // The label present before the read is gone, since the file holds none.
    EXPECT_TRUE(labels.empty());
}

// The good file has 57 bytes: header 13, field count 4, field 26, label count 4 and label 10. The
// cuts and offsets below follow from these sizes and must change with the field or label above.
TEST_F(FieldFileTest, DamagedFilesFailWithoutLargeAllocations)
{
    auto table = NewTable();
    AddField(table.get(), "SUM", 1, 0, kFieldHasAlternateName, "x");
    const std::vector<std::uint8_t> good = FieldFileBytes(table.get(), {{"a", 1, 1}});
    std::vector<TMarkupLabel> labels;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"other signature", good},
        {"cut in the signature", {good.begin(), good.begin() + 5}},
        {"cut in a field", {good.begin(), good.begin() + 25}},
        {"cut in the label count", {good.begin(), good.end() - 12}},
        {"a field count past the file", good},
        {"a label count past the file", good},
    };
    cases[0].bytes[3] = 'X';
    // A count of about two thousand million must be refused because the bytes for it aren't there.
    const std::uint32_t huge = 0x7FFFFFFF;
    std::memcpy(cases[4].bytes.data() + 13, &huge, 4);
    // The label count is the 4 bytes before the last 10, so it starts at 57 - 14 = 43.
    std::memcpy(cases[5].bytes.data() + good.size() - 14, &huge, 4);
    for (const Case& c : cases)
        EXPECT_FALSE(ReadFieldFileBytes(table.get(), labels, c.bytes, false)) << c.what;
}

TEST_F(FieldFileTest, FailedWriteKeepsTheOldFileWhole)
{
    auto table = NewTable();
    AddField(table.get(), "SUM", 1, 0, 0);
    const std::string path = folder_ + "\\OP.VFX";
    ASSERT_TRUE(WriteVfxFile(table.get(), {}, path));
    const auto before = std::filesystem::file_size(path);
    // Every step of the write fails, as on a full disk.
    AddField(table.get(), "MORE", 1, 0, 0);
    // The hook is global, so it is put back straight after the write; otherwise later writes would
    // fail too.
    const FileStepHook saved = FileStepAllowed;
    FileStepAllowed = [](const std::string&) { return false; };
    EXPECT_FALSE(WriteVfxFile(table.get(), {}, path));
    FileStepAllowed = saved;
    // The second field would have added 25 bytes, so an equal size means the old content stayed.
    // Reading it back then brings the table from two fields down to one.
    EXPECT_EQ(std::filesystem::file_size(path), before);
    std::vector<TMarkupLabel> labels;
    EXPECT_TRUE(ReadVfxFile(table.get(), labels, path, false));
    EXPECT_EQ(table->Descriptors->Count, 1);
}

TEST_F(FieldFileTest, MutatedFilesNeverCrash)
{
    auto table = NewTable();
    AddField(table.get(), "SUM", 1, 0, 0);
    AddField(table.get(), "PICK", 2, 7, kFieldHasAlternateName, "выбор");
    const std::vector<std::uint8_t> good = FieldFileBytes(table.get(), {{"Сумма", 1, 1}, {"Счёт", 1, 2}});
    const std::string goodText(good.begin(), good.end());
    // A fixed seed gives the same mutations on every run, so a failing round can be repeated.
    std::mt19937 random(1001);
    std::vector<TMarkupLabel> labels;
    int read = 0;
    for (int round = 0; round < 100000; ++round) {
        // Each round starts from the good bytes, so damage doesn't pile up. Odd rounds also read
        // with upper-casing on.
        std::string bytes = goodText;
        MutateBytes(bytes, random, 3);
        if (!ReadFieldFileBytes(table.get(), labels, Bytes(bytes), (round & 1) != 0))
            continue;
        ++read;
        // Every record read took bytes of its own.
        ASSERT_LE(std::size_t(table->Descriptors->Count) * 19 + labels.size() * 9, bytes.size());
    }
    // If every mutation were refused, the size check above would never have run.
    EXPECT_GT(read, 0);
}

}  // namespace
