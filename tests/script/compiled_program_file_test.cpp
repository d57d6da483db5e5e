// Compiled program files: write/read round trips byte for byte, every load
// result, files of older versions, the library list read alone, a reader
// fuzz, the up-to-date check against the source and its libraries, and the
// compile list.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "byte_code_assembler.h"
#include "core/code_page.h"
#include "script/runtime/compiled_program.h"
#include "script/runtime/compiled_program_file.h"
#include "script/runtime/diagnostics_logs.h"
#include "script/runtime/name_items.h"
#include "script/runtime/script_host.h"
#include "script/runtime/statement_interpreter.h"
#include "file_times.h"
#include "tests/failing_writes.h"
#include "script_test_support.h"

using namespace bc;

namespace {

// A file that can't be opened reads as an empty string, because the stream iterator is at its end
// from the start. Binary mode keeps CR LF pairs and zero bytes as they are, which the
// byte-for-byte comparisons and the fixed offsets depend on.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before the next call opens the file. An existing file is cut to zero length first, so nothing of
// a longer older content is left behind.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// FilesLibraryFolder has no access to the fixture, so SetUp copies the test folder here before it
// installs the function as ScriptHost.LibraryPath.
std::string FilesFolder;
void FilesLibraryFolder(ShortStr& out) { out.Assign(FilesFolder + "\\LIB"); }

// Gives each test a fresh folder with LVX for compiled programs and LIB for libraries, and points
// the host's global settings at them. Tests build a program with Sample, write it, and bring it
// back through Load or LoadBytes. The fixture owns both program holders.
class FilesProgramTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        folder_ = (std::filesystem::temp_directory_path() / "lv_program_files").string();
        // Clears what an interrupted earlier run may have left. An old compiled file here would
        // break the checks that expect none to exist.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ + "\\LVX");
        std::filesystem::create_directories(folder_ + "\\LIB");
        FilesFolder = folder_;
        ScriptHost.LibraryPath = FilesLibraryFolder;
        CompiledFolderSetting.Folder = ShortStr(folder_ + "\\LVX");
        path_ = folder_ + "\\prog.lvx";
    }
    // Undoes SetUp in reverse. The folder setting and the library hook are global and outlive the
    // fixture, so leaving them set would point later tests at a deleted folder. Either holder may
    // still be null here, since some tests only write and others fail before loading.
    void TearDown() override
    {
        DisposeObject(written_);
        DisposeObject(read_);
        CompiledFolderSetting = TCompiledFolderSetting();
        ScriptHost.LibraryPath = nullptr;
        std::filesystem::remove_all(folder_);
        ScriptTest::TearDown();
    }

    // A program with every section filled: two libraries, an entry and a
    // handler, globals of two types and an array, a local and a local array,
    // main code that sets the first global, and two routines (one keeping
    // names, one not).
    TCompiledProgram* Sample(bool names)
    {
        TCompiledProgram* holder = CreateProgramFileHolder();
        // The code is kept in main_ so that a test can compare the loaded module with it after the
        // holder has changed. It stores 42 in global 0, which gives a visible effect when the
        // loaded code is run.
        main_ = Cat({Assign(Num(42), Global(0)), {OpEnd}});
        holder->Module = holder->CreateProgramModule(Len(main_), 16, 16, 16, 16);
        TProgramModule* m = holder->Module;
        m->AppendRunCode(main_.data(), Len(main_));
        m->InitLength = 3;
        m->Globals->Append(CreateValueObject(names ? "TOTAL" : "", TypeNumber));
        m->Globals->Append(CreateValueObject(names ? "TITLE" : "", TypeString));
        m->GlobalArrays->Append(TArrayVariable::Create(names ? "ROWS" : ""));
        m->Locals->Append(CreateValueObject(names ? "I" : "", TypeDate));
        m->LocalArrays->Append(TArrayVariable::Create(names ? "TMP" : ""));
        holder->NamesStored = names;
        holder->PositionRecords = names;
        holder->ParameterBlockSize = 4096;
        holder->LibraryNames = {"BANK", "TAX.LVC"};
        const Bytes entry = Global(0);
        const Bytes formula = Num(7);
        // The number before the code is the entry's attribute word. The entry gets 0 and the
        // handler 1, so a reader that drops the word or mixes up the two tables is noticed.
        AddProgramEntry(holder->Entries, "TOTAL", TypeNumber, 0, entry.data(), Len(entry));
        AddProgramEntry(holder->Handlers, "SEVEN", TypeNumber, 1, formula.data(), Len(formula));
        // Routine 0 keeps its names when the program does; routine 1 never does. One file thus
        // holds both kinds, and the reader has to decide for each routine whether names follow.
        for (int r = 0; r < 2; ++r) {
            // The sizes match what is filled in below: five code bytes, two locals and one array.
            TCompiledRoutine* routine = TCompiledRoutine::Create(5, 2, 1);
            routine->NamesKept = names && r == 0;
            routine->Name = routine->NamesKept ? "SUM" : "";
            routine->ResultType = TypeNumber;
            routine->ObjectType = r == 0 ? TypeTextLines : TypeNone;
            // Offset 4 is the OpEnd byte of the five-byte code, the last valid position. The bytes
            // 1 to 4 before it are only filler to be carried through the file, as the main code
            // never calls a routine.
            routine->ReturnPoint = 4;
            routine->SourceIndex = routine->NamesKept ? 1 : -1;
            routine->Flags = routine->NamesKept ? 3 : 0;
            routine->Code = {1, 2, 3, 4, OpEnd};
            routine->Locals = {{TypeNumber, routine->NamesKept ? "A" : ""}, {TypeString, routine->NamesKept ? "B" : ""}};
            routine->Arrays = {routine->NamesKept ? "L" : ""};
            holder->Routines.push_back(routine);
        }
        return holder;
    }
    // Each load goes into a new holder, so no value from an earlier load can make a check pass.
    // Pointers taken from read_ before the call are no longer valid after it.
    std::uint8_t Load(const std::string& path, std::uint32_t flags)
    {
        DisposeObject(read_);
        read_ = CreateProgramFileHolder();
        return ReadCompiledProgram(read_, ShortStr(path), flags);
    }
    // The bytes go through a real file, as the reader takes a path. The file stays on disk
    // afterwards, and the fuzz test reads it a second time by this name.
    std::uint8_t LoadBytes(const std::string& bytes, std::uint32_t flags = ProgramFlagProgramKind)
    {
        WriteBytes(folder_ + "\\fuzz.lvx", bytes);
        return Load(folder_ + "\\fuzz.lvx", flags);
    }
    std::string folder_, path_;
    // Main code of the last Sample call, kept for comparison with the loaded module.
    Bytes main_;
    // The program a test builds and writes. A test that builds another must dispose this one
    // first.
    TCompiledProgram* written_ = nullptr;
    // The holder of the last load. Load replaces it, and TearDown disposes the last one.
    TCompiledProgram* read_ = nullptr;
};

std::string Name(TTypedValue* v) { return std::string(HeapStrView(v->Name)); }

}  // namespace

TEST_F(FilesProgramTest, RoundTripKeepsEverySection)
{
    written_ = Sample(true);
    ASSERT_TRUE(WriteCompiledProgram(written_, ShortStr(path_), ProgramFlagProgramKind));
    const std::string bytes = ReadBytes(path_);
    // The signature is 6 bytes and the version 5, 11 in all. The length is passed because the text
    // holds zero bytes, and the literal is split before "1.019" because "\01" would be read as a
    // single octal character.
    EXPECT_EQ(bytes.substr(0, 11), std::string("LV\0PL\0" "1.019", 11));
    EXPECT_EQ(std::uint8_t(bytes[11]), 7);    // kind | names | positions
    // Counts are four-byte fields with the low byte first, so for small values the byte at the
    // field's start is enough: entries at 19, globals at 27, routines at 35, library names at 39.
    EXPECT_EQ(std::uint8_t(bytes[19]), 1);    // entries
    EXPECT_EQ(std::uint8_t(bytes[27]), 2);    // global simple variables
    EXPECT_EQ(std::uint8_t(bytes[35]), 2);    // routines
    EXPECT_EQ(std::uint8_t(bytes[39]), 2);    // library names
    // 4096 is 0x1000, stored low byte first in bytes 43 and 44, so byte 44 holds 0x10. The
    // initialisation length follows directly at 45.
    EXPECT_EQ(std::uint8_t(bytes[44]), 0x10); // parameter block 4096
    EXPECT_EQ(std::uint8_t(bytes[45]), 3);    // initialisation length
    // The fixed header is 11 bytes of signature and version plus 50 bytes of fields, so the first
    // section letter stands at 61. Library names follow it, each with a length byte in front.
    EXPECT_EQ(bytes[61], 'S');
    EXPECT_EQ(bytes.substr(62, 5), "\x04" "BANK");

    ASSERT_EQ(Load(path_, ProgramFlagProgramKind), LoadOk);
    EXPECT_EQ(read_->FormatVersion, "1.019");
    EXPECT_TRUE(read_->NamesStored);
    EXPECT_TRUE(read_->PositionRecords);
    EXPECT_TRUE(read_->RoutineFlags);
    EXPECT_FALSE(read_->OldTexts);
    EXPECT_EQ(read_->ParameterBlockSize, 4096u);
    EXPECT_EQ(read_->LibraryNames, (std::vector<std::string>{"BANK", "TAX.LVC"}));
    TProgramEntry* handler = FindProgramEntry(read_->Handlers, "SEVEN");
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->Flags, 1);
    EXPECT_EQ(handler->Code, Num(7));
    ASSERT_NE(FindProgramEntry(read_->Entries, "TOTAL"), nullptr);
    TProgramModule* m = read_->Module;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->InitLength, 3u);
    ASSERT_EQ(m->Globals->Count(), 2u);
    EXPECT_EQ(Name(m->Globals->At(1)), "TITLE");
    EXPECT_EQ(m->Globals->At(1)->Type, TypeString);
    EXPECT_EQ(Name(m->GlobalArrays->At(0)), "ROWS");
    EXPECT_EQ(m->Locals->At(0)->Type, TypeDate);
    EXPECT_EQ(Name(m->LocalArrays->At(0)), "TMP");
    ASSERT_EQ(read_->Routines.size(), 2u);
    const TCompiledRoutine* sum = read_->Routines[0];
    EXPECT_EQ(sum->Name, "SUM");
    EXPECT_EQ(sum->SourceIndex, 1);
    EXPECT_EQ(sum->ObjectType, TypeTextLines);
    EXPECT_EQ(sum->ReturnPoint, 4u);
    EXPECT_EQ(sum->Locals[1].Name, "B");
    EXPECT_EQ(sum->Arrays[0], "L");
    EXPECT_FALSE(read_->Routines[1]->NamesKept);
    EXPECT_EQ(read_->Routines[1]->SourceIndex, -1);
    EXPECT_EQ(read_->Routines[1]->Locals[1].Type, TypeString);

    // Writing it again gives the same bytes.
    EXPECT_EQ(Bytes(m->Code, m->Code + m->CodeLength), main_);
    // Equal bytes on the second write also cover the fields that have no expectation of their own
    // above: anything the reader lost or changed would show up as a difference.
    ASSERT_TRUE(WriteCompiledProgram(read_, ShortStr(folder_ + "\\again.lvx"), ProgramFlagProgramKind));
    EXPECT_EQ(ReadBytes(folder_ + "\\again.lvx"), bytes);
}

// A program written over an older one with each file step failing in turn
// (a full disk, a file held open): the older program stays whole and loads,
// or the new one does, never a cut file; a failed write says so.
TEST_F(FilesProgramTest, ARewriteThatFailsLeavesTheOldProgramWhole)
{
    written_ = Sample(false);
    ASSERT_TRUE(WriteCompiledProgram(written_, ShortStr(path_), ProgramFlagProgramKind));
    const std::string old = ReadBytes(path_);
    DisposeObject(written_);
    written_ = Sample(true);
    ASSERT_TRUE(WriteCompiledProgram(written_, ShortStr(path_), ProgramFlagProgramKind));
    const std::string whole = ReadBytes(path_);
    // The two programs must differ, or the check below could not tell an old file from a new one
    // and would pass whatever the writer did.
    ASSERT_NE(old, whole);
    // The three functions put the old program back, run the write, and check the outcome. The
    // check accepts just two contents: the whole new file when the write reported success, the
    // whole old one when it reported failure.
    const int steps = failing_writes::EachStepFailingInTurn(
        [&] { WriteBytes(path_, old); },
        [&] { return WriteCompiledProgram(written_, ShortStr(path_), ProgramFlagProgramKind); },
        [&](bool succeeded, bool) {
            EXPECT_EQ(ReadBytes(path_), succeeded ? whole : old) << failing_writes::failed;
            EXPECT_EQ(Load(path_, ProgramFlagProgramKind), LoadOk);
            // No file with "~" added to the program's name may remain, whichever way the write
            // ended.
            EXPECT_FALSE(std::filesystem::exists(path_ + "~"));
        });
    // Pins the number of steps, so a writer that gains or loses a file step is noticed here and
    // its new failure points get looked at.
    EXPECT_EQ(steps, 2);
}

TEST_F(FilesProgramTest, WithoutNamesEveryNameIsEmpty)
{
    written_ = Sample(false);
    ASSERT_TRUE(WriteCompiledProgram(written_, ShortStr(path_), 0));
    ASSERT_EQ(Load(path_, 0), LoadOk);
    EXPECT_FALSE(read_->NamesStored);
    // The loaded main code runs.
    EXPECT_EQ(RunStatements(read_->Module), ResultEnd);
    ValueBuffer value;
    ValueType type = 0;
    read_->Module->Globals->At(0)->GetValue(value, type);
    EXPECT_EQ(value.Number(), 42);
    EXPECT_EQ(Name(read_->Module->Globals->At(0)), "");
    EXPECT_EQ(read_->Module->Globals->At(1)->Type, TypeString);
    EXPECT_EQ(Name(read_->Module->GlobalArrays->At(0)), "");
    for (const TCompiledRoutine* routine : read_->Routines) {
        EXPECT_EQ(routine->Flags, 0);
        EXPECT_EQ(routine->Name, "");
        EXPECT_EQ(routine->Locals.size(), 2u);
    }
    // Both files come from the same program, once as built and once as loaded, so they must match
    // even where no name tells the variables apart.
    ASSERT_TRUE(WriteCompiledProgram(read_, ShortStr(folder_ + "\\again.lvx"), 0));
    EXPECT_EQ(ReadBytes(folder_ + "\\again.lvx"), ReadBytes(path_));

    // Arrays without names take no bytes at all: many of them beside short
    // code still load.
    for (TVariableVector* arrays : {written_->Module->GlobalArrays, written_->Module->LocalArrays})
        for (int i = 0; i < 40; ++i)
            arrays->Append(TArrayVariable::Create(""));
    written_->Routines.back()->Arrays.resize(40);
    ASSERT_TRUE(WriteCompiledProgram(written_, ShortStr(path_), 0));
    ASSERT_EQ(Load(path_, 0), LoadOk);
    EXPECT_EQ(read_->Module->GlobalArrays->Count(), 41u);
    EXPECT_EQ(read_->Module->LocalArrays->Count(), 41u);
    EXPECT_EQ(read_->Routines.back()->Arrays.size(), 40u);
    // A forged count of nameless arrays is refused, not allocated.
    std::string forged = ReadBytes(path_);
    // Bytes 31 to 34 hold the global array count, here set to 0x3FFFFFFF, over a thousand million.
    // As nameless arrays take no bytes, the file's length alone does not show that the count is
    // absurd; the reader needs a limit of its own before it allocates.
    forged.replace(31, 4, std::string("\xFF\xFF\xFF\x3F", 4));
    EXPECT_EQ(LoadBytes(forged, 0), LoadFailed);
}

TEST_F(FilesProgramTest, EveryLoadResult)
{
    written_ = Sample(true);
    ASSERT_TRUE(WriteCompiledProgram(written_, ShortStr(path_), ProgramFlagProgramKind));
    const std::string good = ReadBytes(path_);
    // Overwrites bytes in a copy of the good file without changing its length, so later offsets
    // stay right and each case has just one thing wrong.
    auto with = [&](std::size_t at, std::string_view part) {
        std::string b = good;
        b.replace(at, part.size(), part);
        return b;
    };
    // The entry is found by its section letter, length byte and name together, because the name
    // TOTAL also occurs among the globals. Two of the cases below count their offsets from this
    // letter.
    const std::size_t tagI = good.find("I\x05TOTAL");
    ASSERT_NE(tagI, std::string::npos);
    // The order of the reader's checks shows in these cases. A file too short for signature and
    // version gives LoadFailed, not LoadBadSignature. The zero-length case skips the letter (1),
    // the name with its length (6), the type (1) and the attribute word (2), and so clears the two
    // bytes of the code length at tagI + 10.
    struct Case {
        const char* What;
        std::string Bytes;
        std::uint32_t Flags;
        std::uint8_t Result;
    } cases[] = {
        {"sound", good, ProgramFlagProgramKind, LoadOk},
        {"signature", with(3, "Q"), ProgramFlagProgramKind, LoadBadSignature},
        {"later version", with(6, "1.020"), ProgramFlagProgramKind, LoadTooNew},
        {"kind expected clear", good, 0, LoadWrongKind},
        {"section letter", with(tagI, "X"), ProgramFlagProgramKind, LoadBadSection},
        {"'S' letter", with(61, "s"), ProgramFlagProgramKind, LoadBadSection},
        {"truncated", good.substr(0, good.size() - 3), ProgramFlagProgramKind, LoadFailed},
        {"only the signature", good.substr(0, 6), ProgramFlagProgramKind, LoadFailed},
        {"empty", "", ProgramFlagProgramKind, LoadFailed},
        {"entry code length 0", with(tagI + 1 + 6 + 1 + 2, std::string("\0\0", 2)), ProgramFlagProgramKind,
         LoadFailed},
        {"huge global count", with(27, "\xFF\xFF\xFF\x7F"), ProgramFlagProgramKind, LoadFailed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadBytes(c.Bytes, c.Flags), c.Result) << c.What;

    // The reverse kind: a typical-operation file opened as a program.
    DisposeObject(written_);
    written_ = Sample(true);
    ASSERT_TRUE(WriteCompiledProgram(written_, ShortStr(path_), 0));
    EXPECT_EQ(Load(path_, ProgramFlagProgramKind), LoadWrongKind);
    // A missing file has its own result, unlike the empty file above, which gives LoadFailed.
    EXPECT_EQ(Load(folder_ + "\\missing.lvx", 0), LoadNoFile);
    EXPECT_EQ(ReadCompiledProgram(nullptr, ShortStr(path_), 0), LoadFailed);
    EXPECT_EQ(LoadCompiledProgram(read_, ShortStr(folder_ + "\\missing.lvx"), 0), LoadNoFile);
}

TEST_F(FilesProgramTest, OlderVersionsAndAnEmptyRoutineTable)
{
    // Version 1.005: names in code page 866, no attribute words, no routine
    // flags; one global, one handler, one routine.
    const std::string oem = "\x8F\xE0\xA8";  // "При" in code page 866
    // These are the 50 bytes after the version, so an index here is the file offset less 11: the
    // globals at file offset 27 are header[16]. Fields left at zero mean no libraries, entries or
    // arrays, which is why some section letters below follow each other directly.
    std::string header(50, '\0');
    header[0] = 1;   // names stored
    header[12] = 1;  // handlers
    header[16] = 1;  // globals
    header[24] = 1;  // routines
    // The file is put together by hand to show the older layout. The handler, for example, is a
    // length byte 3, the name, type 1, a two-byte code length of 1 and the single code byte 7,
    // with no attribute word between type and length.
    std::string file = std::string("LV\0PL\0" "1.005", 11) + header + "S" + "I" + "O" +
                       std::string("\x03", 1) + oem + std::string("\x01\x01\x00\x07", 4) +
                       "M" + std::string(12, '\0') + "C" + std::string("\x01\x03", 2) + oem + "V" + "P" + "T" +
                       "F" + std::string("\x01\0\0\0\0\0\0\0\x01\0\0\0", 12) + std::string("\x01\x00\x00\0\0\0", 6) +
                       std::string("\x03", 1) + oem + "V" + std::string("\x02\x03", 2) + oem + "P" + "\x07";
    // The conversion switch is global, so its value is saved and put back right after the load.
    // The load is checked with EXPECT, which doesn't leave the test, so the restoring line is
    // reached even when the load fails.
    const bool conversion = CodePageConversionOn();
    SetCodePageConversion(true);
    EXPECT_EQ(LoadBytes(file, 0), LoadOk);
    SetCodePageConversion(conversion);
    EXPECT_TRUE(read_->OldTexts);
    EXPECT_FALSE(read_->RoutineFlags);
    EXPECT_EQ(Name(read_->Module->Globals->At(0)), Cp("При"));
    ASSERT_NE(FindProgramEntry(read_->Handlers, Cp("При")), nullptr);
    // The old file has no attribute word to read, so the flags must come out as 0. In the same way
    // the routine gets source index -1, while NamesKept is set, as names are stored for the file
    // as a whole.
    EXPECT_EQ(FindProgramEntry(read_->Handlers, Cp("При"))->Flags, 0);
    ASSERT_EQ(read_->Routines.size(), 1u);
    EXPECT_TRUE(read_->Routines[0]->NamesKept);
    EXPECT_EQ(read_->Routines[0]->SourceIndex, -1);
    EXPECT_EQ(read_->Routines[0]->Name, Cp("При"));
    EXPECT_EQ(read_->Routines[0]->Locals[0].Name, Cp("При"));

    // No routines: the file ends right after 'T'.
    DisposeObject(written_);
    written_ = Sample(true);
    // The routines are disposed one by one, then the vector is cleared, so the writer sees a count
    // of 0 and the holder has no pointers to disposed routines left.
    for (TCompiledRoutine*& r : written_->Routines)
        DisposeObject(r);
    written_->Routines.clear();
    ASSERT_TRUE(WriteCompiledProgram(written_, ShortStr(path_), 0));
    const std::string bytes = ReadBytes(path_);
    // With no routines even the section letter 'F' is left out, so a reader must not expect it
    // when the count is 0.
    EXPECT_EQ(bytes.back(), 'T');
    EXPECT_EQ(Load(path_, 0), LoadOk);
}

TEST_F(FilesProgramTest, LibraryListReadAlone)
{
    written_ = Sample(true);
    ASSERT_TRUE(WriteCompiledProgram(written_, ShortStr(path_), 0));
    // The returned list belongs to the caller and is disposed below. Null means that the header
    // could not be used, so it is checked before the count is read.
    TNameList* names = ReadCompiledProgramHeader(ShortStr(path_));
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->Count, 2);
    EXPECT_EQ(names->At(1)->View(), "TAX.LVC");
    DisposeObject(names);
    // Through the compiled-program folder, by a source name with ".LVX".
    ASSERT_TRUE(WriteCompiledProgram(written_, ShortStr(folder_ + "\\LVX\\PROG.LVX"), 4));
    TNameList list(4, 4);
    // Only the bare name is given. The file is found because SetUp made the LVX folder the
    // compiled-program folder, and Windows ignores the difference in case.
    EXPECT_TRUE(ReadLibraryListOfCompiledFile(ShortStr("prog.lvx"), &list));
    EXPECT_EQ(list.Count, 2);
    EXPECT_FALSE(ReadLibraryListOfCompiledFile(ShortStr("prog.txt"), &list));
    // A later version or a foreign file gives no list.
    std::string later = ReadBytes(path_);
    later.replace(6, 5, "1.020");
    WriteBytes(path_, later);
    EXPECT_EQ(ReadCompiledProgramHeader(ShortStr(path_)), nullptr);
    WriteBytes(path_, "LV");
    EXPECT_EQ(ReadCompiledProgramHeader(ShortStr(path_)), nullptr);
}

TEST_F(FilesProgramTest, FuzzedFilesNeverCrash)
{
    written_ = Sample(true);
    ASSERT_TRUE(WriteCompiledProgram(written_, ShortStr(path_), ProgramFlagProgramKind));
    const std::string good = ReadBytes(path_);
    // A fixed seed makes each run use the same mutations, so a failing round can be repeated.
    std::mt19937 random(1019);
    int loaded = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes = good;
        MutateBytes(bytes, random, 3);
        const std::uint8_t result = LoadBytes(bytes);
        // A damaged file may give any of the defined results, even LoadOk, but no value above
        // LoadWrongKind.
        EXPECT_LE(result, LoadWrongKind);
        if (result == LoadOk)
            ++loaded;
        TNameList names(4, 4);
        // The library list has its own way into the file, so it gets the same damaged bytes that
        // LoadBytes has just written.
        ReadCompiledProgramLibraryList(ShortStr(folder_ + "\\fuzz.lvx"), &names);
    }
    // Some mutated files have to load completely; otherwise the rounds might all stop at the first
    // checks and never reach the later sections.
    EXPECT_GT(loaded, 0);
}

TEST_F(FilesProgramTest, UpToDateCheck)
{
    const std::string source = folder_ + "\\PROG.PRG";
    const std::string compiled = folder_ + "\\LVX\\PROG.LVX";
    WriteBytes(source, "x");
    ShortStr compiledPath;
    // No compiled file: build it.
    EXPECT_TRUE(CheckCompiledProgramUpToDate(ShortStr(source), compiledPath, false));
    EXPECT_EQ(UpperShort(compiledPath).Str(), UpperShort(ShortStr(compiled)).Str());

    written_ = Sample(true);
    written_->LibraryNames = {"BANK", "TAX"};
    ASSERT_TRUE(WriteCompiledProgram(written_, ShortStr(compiled), 4));
    WriteBytes(folder_ + "\\LIB\\BANK.LVL", "x");
    WriteBytes(folder_ + "\\LIB\\TAX.LVC", "x");  // only compiled: counts by its date
    // Times are set after the files are written, since writing gives a file the current time. The
    // offsets are in seconds from 10:00:00, so TAX.LVC at 20 is the newest input.
    SetTestFileTime(source, 0);
    SetTestFileTime(folder_ + "\\LIB\\BANK.LVL", 10);
    SetTestFileTime(folder_ + "\\LIB\\TAX.LVC", 20);

    // Compiled and Milliseconds give the compiled file's time; Rebuild is the expected answer. The
    // newest input is at 20.000, so a compiled file at 5 or at exactly 20.000 is rebuilt, while
    // 20.001 is enough to keep it. Equal times count as outdated.
    struct Case {
        int Compiled, Milliseconds;
        bool Rebuild;
    } cases[] = {{5, 0, true}, {20, 0, true}, {20, 1, false}, {30, 0, false}};
    for (const auto& c : cases) {
        SetTestFileTime(compiled, c.Compiled, c.Milliseconds);
        EXPECT_EQ(CheckCompiledProgramUpToDate(ShortStr(source), compiledPath, false), c.Rebuild) << c.Compiled;
    }
    TFileTime newest;
    ShortStr newestName;
    ASSERT_TRUE(FindNewestProgramSource(ShortStr(source), ShortStr(compiled), newest, newestName));
    EXPECT_EQ(UpperShort(newestName).Str(), UpperShort(ShortStr(folder_ + "\\LIB\\TAX.LVC")).Str());
    // The first 10 characters are the date. Seconds and milliseconds are written together, so 20
    // seconds and 0 milliseconds read as 20000.
    EXPECT_EQ(FileTimeText(newest, true).substr(10), " 10:00:20000");

    // The source newer than the compiled file.
    SetTestFileTime(source, 40);
    // The last case left the compiled file at 30, so a source at 40 is newer although both
    // libraries are older.
    EXPECT_TRUE(CheckCompiledProgramUpToDate(ShortStr(source), compiledPath, false));
    SetTestFileTime(source, 0);

    // A missing library or a damaged header: the caller's answer.
    DeleteFileA((folder_ + "\\LIB\\TAX.LVC").c_str());
    // On failure the name tells the cause: the library that was not found, here TAX, or an empty
    // string when the compiled file's header could not be read. The up-to-date check then returns
    // its third argument unchanged.
    EXPECT_FALSE(FindNewestProgramSource(ShortStr(source), ShortStr(compiled), newest, newestName));
    EXPECT_EQ(newestName.Str(), "TAX");
    EXPECT_TRUE(CheckCompiledProgramUpToDate(ShortStr(source), compiledPath, true));
    EXPECT_FALSE(CheckCompiledProgramUpToDate(ShortStr(source), compiledPath, false));
    WriteBytes(compiled, "LV\0PL");
    EXPECT_FALSE(FindNewestProgramSource(ShortStr(source), ShortStr(compiled), newest, newestName));
    EXPECT_EQ(newestName.Str(), "");
    EXPECT_TRUE(CheckCompiledProgramUpToDate(ShortStr(source), compiledPath, true));

    // While recompiles are traced, each check that cannot be made or finds
    // the compiled file outdated writes its reason.
    const std::string log = folder_ + "\\trace.log";
    // Four checks are traced in a fixed order: a damaged header with the answer true, the same
    // with false, a missing library, and an outdated file. The expected lines further down follow
    // this order, so a check added between them shifts the indexes.
    StartDebugLog(ShortStr(log));
    CheckCompiledProgramUpToDate(ShortStr(source), compiledPath, true);
    CheckCompiledProgramUpToDate(ShortStr(source), compiledPath, false);
    ASSERT_TRUE(WriteCompiledProgram(written_, ShortStr(compiled), 4));
    CheckCompiledProgramUpToDate(ShortStr(source), compiledPath, true);
    WriteBytes(folder_ + "\\LIB\\TAX.LVC", "x");
    SetTestFileTime(folder_ + "\\LIB\\TAX.LVC", 20);
    SetTestFileTime(compiled, 5);
    EXPECT_TRUE(CheckCompiledProgramUpToDate(ShortStr(source), compiledPath, false));
    // The log is closed before it is read, so that all lines are in the file.
    StopDebugLog();
    std::vector<std::string> lines;
    {
        std::ifstream in(log, std::ios::binary);
        // Lines are split at LF and lose the CR at their end. For an empty line find_last_not_of
        // gives npos, and adding 1 wraps it to 0, so substr returns an empty string.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(0, line.find_last_not_of("\r") + 1));
    }
    const std::string corrupted = " - " + compiledPath.Str() + " header corrupted";
    // Each check writes a heading with the source, then its reason. The heading depends on the
    // answer: text 22325 when the program is to be compiled, 14628 when it is kept. The last check
    // passes false but finds the file outdated, so it has 22325 too.
    const std::vector<std::string> expected = {
        Text(22325) + " " + source, corrupted, Text(14628) + " " + source, corrupted,
        Text(22325) + " " + source, " - TAX file not found", Text(22325) + " " + source,
        " - " + Text(22326) + " " + compiledPath.Str() + " --> 02.03.2026 10:00:05000",
    };
    // One line more than the list is needed, because the outdated check gives two reason lines:
    // the compiled file's time, then the newer library's. The latter is checked in two pieces,
    // leaving out the folder part of the path.
    ASSERT_GE(lines.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << i << ": " << lines[i];
    EXPECT_NE(lines[expected.size()].find(" - " + Text(22327) + " "), std::string::npos) << lines[expected.size()];
    EXPECT_NE(lines[expected.size()].find("TAX.LVC --> 02.03.2026 10:00:20000"), std::string::npos)
        << lines[expected.size()];
}

TEST_F(FilesProgramTest, CompileListLines)
{
    const std::string source = folder_ + "\\PROG.TOP";
    WriteBytes(source, "x");
    WriteBytes(folder_ + "\\LIB\\BANK.LVL", "x");
    TNameList libraries(4, 4);
    libraries.AddItem(CreateNameItem("BANK"));
    // GONE has no file in the LIB folder, BANK has one, so the list shows both forms of a library
    // line.
    libraries.AddItem(CreateNameItem("GONE"));
    const std::string list = folder_ + "\\PROG.txt";
    ASSERT_TRUE(WriteCompileListFile(ShortStr(list), ShortStr(source), &libraries, ShortStr(folder_ + "\\PROG.LVX"),
                                     ShortStr(folder_ + "\\PROG.VFX")));
    const std::string text = ReadBytes(list);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        // Each line has to end in CR LF, the last one too. Stopping here also keeps the loop
        // finite: with npos, the next position would wrap round to 1.
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 7u);
    // Names are padded to 40 characters and followed by a space, so the second column starts at
    // 41. An existing file has 19 characters of date and time there, a missing one a single "-".
    // Only the length of the time is checked, as the file has the time of the test run.
    EXPECT_EQ(lines[0].substr(0, 41), "PROG.TOP" + std::string(32, ' ') + " ");
    EXPECT_EQ(lines[0].size(), 41u + 19u);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "PROG.LVX" + std::string(32, ' ') + " -");
    EXPECT_EQ(lines[3], "PROG.VFX" + std::string(32, ' ') + " -");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5].substr(0, 4), "BANK");
    EXPECT_NE(lines[5].back(), '-');
    EXPECT_EQ(lines[6], "GONE" + std::string(36, ' ') + " -");
    // A program's list has no companion line.
    ASSERT_TRUE(WriteCompileListFile(ShortStr(list), ShortStr(source), nullptr, ShortStr(folder_ + "\\PROG.LVX"),
                                     ShortStr()));
    // Adds up to 110 bytes: the source line of 60 and its CR LF, an empty line, the 42 characters
    // of the missing PROG.LVX with CR LF, and the empty line that stays even when there are no
    // libraries.
    EXPECT_EQ(ReadBytes(list).size(), 60u + 2 + 2 + 42 + 2 + 2);
}
