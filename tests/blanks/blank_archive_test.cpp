// Blank archive files: both layouts, the length forms around 32763, what a
// damaged or DOS file opens as, appends, deletes, merges, sorts, the
// conversion to the Windows layout, rewrites that stop half way and
// mutated files that must never crash.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

#include "accounting/typed_value.h"
#include "blank_test_support.h"
#include "blanks/archive/archive_file.h"
#include "blanks/archive/blank_archive.h"
#include "blanks/archive/byte_stream.h"
#include "core/code_page.h"
#include "core/message_box.h"
#include "tests/failing_writes.h"

namespace {

// Builds the path of a test archive in the temp folder and removes what an earlier run left there:
// the archive itself and its sibling whose last letter is an underscore, x.BA_ beside x.BAR. The
// conversion test looks for the old file under that second name, so a stale copy must not survive.
std::string TempArchive(const std::string& name)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "lv_archive_" + name + ".BAR";
    DeleteFileA(path.c_str());
    DeleteFileA((path.substr(0, path.size() - 1) + "_").c_str());
    return path;
}

// Reads the file as it stands on disk, with no translation of line ends. A file that cannot be
// opened gives an empty string and no error, so a comparison with known contents fails instead of
// stopping the run.
std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Makes a record with a text, a number and a date value. The number and the date repeat the
// record's own date, so the same three arguments give equal copies, and another date changes the
// stored values as well as the stamp.
std::unique_ptr<TArchiveRecord> Record(std::uint16_t date, std::int32_t time, const std::string& text)
{
    auto record = std::make_unique<TArchiveRecord>();
    record->Date = date;
    record->Time = time;
    record->Values.push_back(TFieldValue::CreateText("TEXT", {TTextLine(text)}));
    std::uint8_t number[10] = {};
    WholeNumberStorage(number, date);
    record->Values.push_back(TFieldValue::CreateNumber("SUM", number));
    record->Values.push_back(TFieldValue::CreateDate("DAY", date));
    return record;
}

std::vector<std::string> Stamps(TBlankArchive& archive)
{
    std::vector<std::string> out;
    for (const auto& record : archive.ReadAll())
        out.push_back(std::to_string(record->Date) + "/" + std::to_string(record->Time) + "/" +
                      record->Values.front()->DisplayText().Str());
    return out;
}

// Turns a UTF-8 literal into DOS bytes by way of code page 1251. The second step maps byte for
// byte, so the length is that of the 1251 text: "ИМЯ" takes three bytes, which the offset
// arithmetic for the refused deletes relies on.
std::string Oem(const char* utf8)
{
    std::string text = Cp1251(utf8);
    for (char& ch : text)
        ch = static_cast<char>(AnsiToOemChar(static_cast<unsigned char>(ch)));
    return text;
}

// A DOS archive: count, then per record date, time, value count, typed
// values (name, type, value) in code page 866.
std::string DosArchive(int records)
{
    Bytes bytes;
    bytes.I16(records);
    for (int i = 0; i < records; ++i) {
        bytes.I16(100 + i).U32(static_cast<std::uint32_t>(3600 * i)).I16(3);
        // The carriage return splits the text into two lines when it is read: record 1 gives
        // "Иванов" and "1". Up to ten records the number is a single digit, so the records have
        // the same size.
        bytes.Short(Oem("ИМЯ")).U8(TypeString).Short(Oem("Иванов") + "\r" + std::to_string(i));
        bytes.Short("D").U8(TypeDate).I16(200 + i);
        bytes.Short("L").U8(TypeLogical).U8(1);
    }
    return bytes.Data;
}

}  // namespace

TEST(BlankArchive, ANewArchiveIsAnEmptyWindowsFile)
{
    const std::string path = TempArchive("new");
    auto archive = TBlankArchive::Create(path);
    ASSERT_NE(archive, nullptr);
    EXPECT_FALSE(archive->IsDosLayout());
    EXPECT_TRUE(archive->Last());
    EXPECT_EQ(archive->ReadCurrent(), nullptr);
    auto record = Record(10, 20, "x");
    // With true as the second argument the archive puts its own stamp in place of the record's, so
    // date 10 does not come back. The other tests pass false to keep the stamps they check.
    ASSERT_TRUE(archive->Append(*record, true));
    EXPECT_EQ(archive->RecordCount(), 1);
    EXPECT_NE(archive->ReadAll().front()->Date, 10);   // stamped with today
}

// A record's length goes into two bytes up to 32763; above that a zero stands in those two bytes
// and a four-byte length follows. With 32751 bytes of values the total is 12 + 32751 = 32763,
// still the short form. One byte more gives 32764, which needs the long form, and its four extra
// bytes make 32768.
TEST(BlankArchive, LengthFormSwitchesAbove32763)
{
    // Twelve bytes of head, then a text value of 9 + L bytes ("F", one line).
    const struct { int values; std::string head; int total; } cases[] = {
        {32751, Bytes().I16(32763).Data, 32763},
        {32752, Bytes().I16(0).U32(32768).Data, 32768},
    };
    for (const auto& c : cases) {
        const std::string path = TempArchive("length" + std::to_string(c.values));
        auto archive = TBlankArchive::Create(path);
        TArchiveRecord record;
        record.Values.push_back(TFieldValue::CreateText("F", {TTextLine(std::string(c.values - 9, 'q'))}));
        ASSERT_EQ(record.StoredSize(), c.total);
        ASSERT_TRUE(archive->Append(record, false));
        const std::string bytes = FileBytes(path);
        EXPECT_EQ(bytes.size(), static_cast<size_t>(c.total));
        EXPECT_EQ(bytes.substr(0, c.head.size()), c.head);
        auto reopened = TBlankArchive::Create(path);
        ASSERT_FALSE(reopened->IsDosLayout());
        ASSERT_EQ(reopened->RecordCount(), 1);
        EXPECT_TRUE(*reopened->ReadCurrent()->Values.front() == *record.Values.front());
    }
}

// The layout is decided from the contents. No bytes at all make an empty Windows archive, a single
// byte is too short even for a DOS count and does not open, and two zero bytes are a DOS archive
// that counts no records.
TEST(BlankArchive, WhatAFileOpensAs)
{
    // A chain in the Windows form: a first record of exactly 12 bytes (length, date, time, a -1
    // and a value count of zero), then one that claims 40 bytes with 12 there. Read as DOS, the
    // first length becomes a record count of 12 and the -1 falls where the first record's value
    // count stands, so no record is found.
    std::string longLast = Bytes().I16(12).I16(1).U32(2).I16(-1).I16(0).Data;
    longLast += Bytes().I16(40).I16(1).U32(2).I16(-1).I16(0).Data;   // runs past the end
    const struct { const char* name; std::string bytes; bool opens; bool dos; int records; } cases[] = {
        {"empty", "", true, false, 0},
        {"onebyte", "\x01", false, false, 0},
        {"doszero", std::string(2, '\0'), true, true, 0},
        {"dos3", DosArchive(3), true, true, 3},
        {"longlast", longLast, true, true, 0},
    };
    for (const auto& c : cases) {
        const std::string path = TempArchive(c.name);
        WriteBytes(path, c.bytes);
        auto archive = TBlankArchive::Create(path);
        ASSERT_EQ(archive != nullptr, c.opens) << c.name;
        if (!archive)
            continue;
        EXPECT_EQ(archive->IsDosLayout(), c.dos) << c.name;
        EXPECT_EQ(archive->RecordCount(), c.records) << c.name;
    }
}

std::string seenBoxText;

int WINAPI RecordArchiveBox(HWND, LPCSTR text, LPCSTR, UINT)
{
    seenBoxText = text;
    return IDOK;
}

// A read-only archive does not open: nothing could be stored in it.
TEST(BlankArchive, AReadOnlyArchiveDoesNotOpen)
{
    const std::string path = TempArchive("readonly");
    {
        auto archive = TBlankArchive::Create(path);
        ASSERT_NE(archive, nullptr);
        ASSERT_TRUE(archive->Append(*Record(5, 5, "kept"), false));
    }
    const std::string bytes = FileBytes(path);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(TBlankArchive::Create(path), nullptr);
    // The attribute has to go before the end: Windows does not delete a read-only file, so
    // DeleteFileA below and TempArchive in a later run would both fail on it.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(FileBytes(path), bytes);
    EXPECT_NE(TBlankArchive::Create(path), nullptr);
    DeleteFileA(path.c_str());
}

TEST(BlankArchive, TheLoadErrorNamesTheArchiveFile)
{
    const MessageBoxFunction saved = BoxFunction;
    BoxFunction = RecordArchiveBox;
    ShowArchiveLoadError(nullptr, "C:\\DATA\\ORDER.XYZ");
    BoxFunction = saved;
    EXPECT_EQ(seenBoxText, Cp1251("Невозможно загрузить файл архива C:\\DATA\\ORDER.BAR."));
}

TEST(BlankArchive, DosRecordsReadInTheWindowsCodePageAndAppendDeleteKeepTheCount)
{
    const std::string path = TempArchive("dos");
    WriteBytes(path, DosArchive(2));
    auto archive = TBlankArchive::Create(path);
    ASSERT_TRUE(archive->IsDosLayout());
    // GoTo and Next return true when there is no record to stand on, so false here means that
    // record 1, counted from 0, was reached.
    ASSERT_FALSE(archive->GoTo(1));
    auto second = archive->ReadCurrent();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Date, 101);
    EXPECT_EQ(second->Time, 3600);
    ASSERT_EQ(second->Values.size(), 3u);
    EXPECT_EQ(second->Values[0]->Name().Text(), Cp1251("ИМЯ"));
    EXPECT_EQ(second->Values[0]->Lines(), (std::vector<std::string> {Cp1251("Иванов"), "1"}));
    EXPECT_EQ(second->Values[1]->Slot(), 201);
    EXPECT_TRUE(archive->Next());   // no record follows the last

    auto added = Record(300, 5, Cp1251("Петров"));
    ASSERT_TRUE(archive->Append(*added, false));
    EXPECT_EQ(static_cast<unsigned char>(FileBytes(path)[0]), 3);
    EXPECT_EQ(TBlankArchive::Create(path)->ReadAll().back()->Values.front()->Lines().front(), Cp1251("Петров"));

    // Deleting the last record cuts the file where it began.
    const std::string before = FileBytes(path);
    ASSERT_FALSE(archive->GoTo(2));
    ASSERT_TRUE(archive->DeleteCurrent());
    // Expected is the count of 2 followed by the old bytes up to the end of the second record. The
    // substr starts at 1 to keep the count's high byte, and its length is the size of a two-record
    // archive less the byte already given.
    EXPECT_EQ(FileBytes(path), std::string(1, '\x02') + before.substr(1, DosArchive(2).size() - 1));
    EXPECT_EQ(archive->RecordCount(), 2);
}

// A DOS file whose record heads stop short of its end (a record cut off or
// of an unknown type, a count above the records found) still holds bytes no
// head covers: a delete that rewrote it from the heads would take them with
// it, so every delete is refused and the file stays as it was.
TEST(BlankArchive, DeletesInADosFileNotReadWholeAreRefused)
{
    const std::string three = DosArchive(3);
    const std::size_t recordSize = (three.size() - 2) / 3;
    // Offset of the type byte of the third record's first value: the two-byte count, two whole
    // records, the 8-byte head, the name's length byte and the name. The byte there is changed to
    // one that is no value type, so reading stops after two records.
    const std::size_t thirdType = 2 + 2 * recordSize + 8 + 1 + Oem("ИМЯ").size();
    std::string badType = three;
    badType[thirdType] = '\xEE';
    std::string highCount = three;
    // The count promises four records while three are there. The three still read, but the file
    // does not pass as read whole.
    highCount[0] = 4;
    const struct { const char* name; std::string bytes; int readable; } cases[] = {
        {"cut", three.substr(0, three.size() - 3), 2},
        {"badtype", badType, 2},
        {"highcount", highCount, 3},
    };
    for (const auto& c : cases) {
        const std::string path = TempArchive(std::string("dosdelete") + c.name);
        WriteBytes(path, c.bytes);
        auto archive = TBlankArchive::Create(path);
        ASSERT_TRUE(archive->IsDosLayout()) << c.name;
        ASSERT_EQ(archive->RecordCount(), c.readable) << c.name;
        for (int n = 0; n < c.readable; ++n) {
            ASSERT_FALSE(archive->GoTo(n)) << c.name;
            EXPECT_FALSE(archive->DeleteCurrent()) << c.name << " record " << n;
            EXPECT_FALSE(archive->DeleteRecordIf(n, [](const TArchiveRecord&) { return true; })) << c.name;
        }
        EXPECT_EQ(FileBytes(path), c.bytes) << c.name;
    }
}

// A delete keeps the archive as it was in the backup copy, as sort and merge
// do, in either layout.
TEST(BlankArchive, ADeleteKeepsTheArchiveAsItWasInItsBackup)
{
    const std::string windows = TempArchive("deletebackup");
    {
        auto archive = TBlankArchive::Create(windows);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(archive->Append(*Record(static_cast<std::uint16_t>(i), i, "d"), false));
    }
    const std::string dos = TempArchive("deletebackupdos");
    WriteBytes(dos, DosArchive(3));
    for (const std::string* path : {&windows, &dos}) {
        const std::string before = FileBytes(*path);
        auto archive = TBlankArchive::Create(*path);
        ASSERT_FALSE(archive->GoTo(1));
        ASSERT_TRUE(archive->DeleteCurrent()) << *path;
        EXPECT_EQ(FileBytes(archive->BackupName()), before) << *path;
        EXPECT_EQ(TBlankArchive::Create(*path)->RecordCount(), 2) << *path;
        // The second delete, this time by condition, must replace the backup of the first: the
        // copy holds the archive as it was before the latest change.
        const std::string afterDelete = FileBytes(*path);
        ASSERT_TRUE(archive->DeleteRecordIf(0, [](const TArchiveRecord&) { return true; })) << *path;
        EXPECT_EQ(FileBytes(archive->BackupName()), afterDelete) << *path;
    }
}

TEST(BlankArchive, ADamagedFileTakenAsDosRefusesAppendsAndStaysAsItWas)
{
    const std::string path = TempArchive("damaged");
    {
        auto archive = TBlankArchive::Create(path);
        archive->Append(*Record(1, 1, "a"), false);
        archive->Append(*Record(2, 2, "b"), false);
    }
    std::string bytes = FileBytes(path);
    // Three bytes short, the last record's length runs past the end of the file. The chain is then
    // no longer whole, and the file is taken for a DOS one.
    bytes.resize(bytes.size() - 3);
    WriteBytes(path, bytes);
    auto archive = TBlankArchive::Create(path);
    ASSERT_NE(archive, nullptr);
    EXPECT_TRUE(archive->IsDosLayout());
    // The first two bytes are really a Windows record length and no DOS count. An append that
    // raised them would spoil the first record, so it must be refused with the file untouched.
    EXPECT_FALSE(archive->Append(*Record(3, 3, "c"), false));
    EXPECT_EQ(FileBytes(path), bytes);
}

TEST(BlankArchive, ConversionKeepsTheOldFileAndEveryRecordWithItsStamp)
{
    const std::string path = TempArchive("convert");
    WriteBytes(path, DosArchive(3));
    auto archive = TBlankArchive::Create(path);
    const std::vector<std::string> before = Stamps(*archive);
    ASSERT_TRUE(archive->ConvertToWindowsLayout());
    EXPECT_FALSE(archive->IsDosLayout());
    EXPECT_EQ(FileBytes(path.substr(0, path.size() - 1) + "_"), DosArchive(3));
    auto reopened = TBlankArchive::Create(path);
    EXPECT_FALSE(reopened->IsDosLayout());
    EXPECT_EQ(Stamps(*reopened), before);
}

// Only a record equal in stamp and values counts as a copy. Of the four records the second "early"
// goes; "late" and "other" share the stamp 5/10 but differ in text, so both stay. Merging the
// archive with itself brings in three copies of what is there, and three records remain.
TEST(BlankArchive, SortDropsOnlyExactCopiesAndMergingIntoItselfChangesNothing)
{
    const std::string path = TempArchive("merge");
    auto archive = TBlankArchive::Create(path);
    for (auto& record : {Record(5, 10, "late"), Record(1, 10, "early"), Record(5, 10, "other"), Record(1, 10, "early")})
        ASSERT_TRUE(archive->Append(*record, false));
    ASSERT_TRUE(archive->Sort());
    const std::vector<std::string> sorted {"1/10/early", "5/10/late", "5/10/other"};
    EXPECT_EQ(Stamps(*archive), sorted);
    ASSERT_TRUE(archive->MergeFrom(path));
    EXPECT_EQ(Stamps(*archive), sorted);
}

TEST(BlankArchive, ARewriteThatDiesHalfWayLeavesTheOldArchiveReadable)
{
    const std::string path = TempArchive("killed");
    auto archive = TBlankArchive::Create(path);
    for (int i = 0; i < 3; ++i)
        archive->Append(*Record(static_cast<std::uint16_t>(i), i, "r"), false);
    const std::string before = FileBytes(path);
    // The hook is asked before the new file takes the place of the old one; false stops the
    // rewrite there, as if the program had died at that point.
    TBlankArchive::BeforeReplace = [](const std::string&) { return false; };
    archive->GoTo(1);
    const bool deleted = archive->DeleteCurrent();
    const bool cleared = archive->Clear();
    // The hook is static and would stop rewrites in later tests too, so it is cleared before the
    // checks.
    TBlankArchive::BeforeReplace = nullptr;
    EXPECT_FALSE(deleted);
    EXPECT_FALSE(cleared);
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(TBlankArchive::Create(path)->RecordCount(), 3);
    // The next rewrite goes through over the leftover.
    archive->GoTo(1);
    ASSERT_TRUE(archive->DeleteCurrent());
    EXPECT_EQ(TBlankArchive::Create(path)->RecordCount(), 2);
}

namespace {

// A Windows archive of count records, record n (from 0) with a value count
// no record of its length can hold: the chain stays whole, the record
// cannot be read.
std::string ArchiveWithUnreadableRecord(const std::string& path, int count, int damaged)
{
    {
        auto archive = TBlankArchive::Create(path);
        // The dates fall from 1000 downwards, so the archive is out of order and a sort that went
        // through would change the file.
        for (int i = 0; i < count; ++i)
            archive->Append(*Record(static_cast<std::uint16_t>(1000 - i), i, "r" + std::to_string(i)), false);
    }
    std::string bytes = FileBytes(path);
    std::vector<std::int32_t> starts;
    WindowsChainExtents(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), &starts);
    // Bytes 10 and 11 of a record are its value count, the last field of the 12-byte head. Setting
    // both to FF spoils the record but leaves the length in front alone, so the records after it
    // can still be found.
    bytes[static_cast<std::size_t>(starts[static_cast<std::size_t>(damaged)]) + 10] = '\xFF';
    bytes[static_cast<std::size_t>(starts[static_cast<std::size_t>(damaged)]) + 11] = '\xFF';
    WriteBytes(path, bytes);
    return bytes;
}

}  // namespace

// Rewrites made from the records read (sort, merge, conversion) never put
// what could be read in place of a file that holds more.
TEST(BlankArchive, SortMergeAndConversionRefuseAFileNotReadWholeAndLeaveItAsItWas)
{
    const std::string path = TempArchive("unreadable40");
    const std::string damaged = ArchiveWithUnreadableRecord(path, 100, 39);
    const std::string good = TempArchive("good");
    {
        auto archive = TBlankArchive::Create(good);
        archive->Append(*Record(7, 7, "g"), false);
    }
    const std::string goodBytes = FileBytes(good);
    auto archive = TBlankArchive::Create(path);
    // The count comes from the chain of lengths, so the unreadable record is counted with the
    // rest; the damage shows when its values are read.
    ASSERT_EQ(archive->RecordCount(), 100);
    std::vector<std::unique_ptr<TArchiveRecord>> records;
    EXPECT_FALSE(archive->ReadWhole(records));
    EXPECT_FALSE(archive->Sort());
    EXPECT_FALSE(archive->MergeFrom(good));
    EXPECT_EQ(FileBytes(path), damaged);
    // A damaged archive merged into a good one gives the records before
    // the one that cannot be read, and stays as it was.
    EXPECT_TRUE(TBlankArchive::Create(good)->MergeFrom(path));
    // One record of its own and the 39 before the damaged one, which has index 39; the other 61 do
    // not come over.
    EXPECT_EQ(TBlankArchive::Create(good)->RecordCount(), 1 + 39);
    EXPECT_EQ(FileBytes(path), damaged);
    WriteBytes(good, goodBytes);

    // A Windows chain cut short is taken for the DOS layout: neither sorted
    // in it nor converted from it.
    const std::string cut = TempArchive("cutchain");
    {
        auto made = TBlankArchive::Create(cut);
        for (int i = 0; i < 3; ++i)
            made->Append(*Record(static_cast<std::uint16_t>(3 - i), i, "c"), false);
    }
    std::string cutBytes = FileBytes(cut);
    cutBytes.resize(cutBytes.size() - 5);
    WriteBytes(cut, cutBytes);
    auto dos = TBlankArchive::Create(cut);
    ASSERT_TRUE(dos->IsDosLayout());
    EXPECT_FALSE(dos->Sort());
    EXPECT_FALSE(dos->ConvertToWindowsLayout());
    EXPECT_EQ(FileBytes(cut), cutBytes);
}

TEST(BlankArchive, SortAndMergeKeepTheArchiveAsItWasInItsBackup)
{
    const std::string path = TempArchive("sortbackup");
    const std::string other = TempArchive("mergedin");
    auto archive = TBlankArchive::Create(path);
    for (auto& record : {Record(5, 1, "b"), Record(1, 1, "a")})
        ASSERT_TRUE(archive->Append(*record, false));
    TBlankArchive::Create(other)->Append(*Record(3, 1, "m"), false);
    const std::string before = FileBytes(path);
    ASSERT_TRUE(archive->Sort());
    EXPECT_EQ(FileBytes(archive->BackupName()), before);
    const std::string sorted = FileBytes(path);
    ASSERT_TRUE(archive->MergeFrom(other));
    EXPECT_EQ(FileBytes(archive->BackupName()), sorted);
    EXPECT_EQ(Stamps(*archive), (std::vector<std::string>{"1/1/a", "3/1/m", "5/1/b"}));
}

// Every write, swap and backup copy of each change made to fail once, in
// turn: the archive is then either the old one or the new one whole, and a
// change that did not happen says so.
TEST(BlankArchive, EveryChangeWithEachFileStepFailingLeavesTheOldArchiveOrTheNewWhole)
{
    const std::string path = TempArchive("faults");
    const std::string other = TempArchive("faultsother");
    const std::string dosPath = TempArchive("faultsdos");
    // Puts the three files back to the same start before each run, deleting first because Create
    // opens a file that exists. The contents make the changes visible: dates 10, 9, 8, 7 are out
    // of order for the sort, and the other archive's record is not yet in this one for the merge.
    auto setup = [&] {
        DeleteFileA(path.c_str());
        auto archive = TBlankArchive::Create(path);
        for (int i = 0; i < 4; ++i)
            archive->Append(*Record(static_cast<std::uint16_t>(10 - i), i, "r" + std::to_string(i)), false);
        DeleteFileA(other.c_str());
        TBlankArchive::Create(other)->Append(*Record(2, 2, "o"), false);
        WriteBytes(dosPath, DosArchive(3));
    };
    auto replaceSecond = [](TBlankArchive& archive) {
        auto record = Record(50, 5, "new");
        return archive.ReplaceRecordIf(1, [](const TArchiveRecord& old) { return old.Time == 1; }, *record, false);
    };
    // Each change names the file it is judged by. Records are stored with their own stamps, so
    // repeating a change gives the same bytes and whole files can be compared.
    const struct {
        const char* name;
        const std::string* file;
        std::function<bool(TBlankArchive&)> change;
    } changes[] = {
        {"append", &path, [](TBlankArchive& a) { return a.Append(*Record(60, 6, "added"), false); }},
        {"delete", &path, [](TBlankArchive& a) { return !a.GoTo(2) && a.DeleteCurrent(); }},
        {"replace", &path, replaceSecond},
        {"sort", &path, [](TBlankArchive& a) { return a.Sort(); }},
        {"merge", &path, [&](TBlankArchive& a) { return a.MergeFrom(other); }},
        {"clear", &path, [](TBlankArchive& a) { return a.Clear(); }},
        {"convert", &dosPath, [](TBlankArchive& a) { return a.ConvertToWindowsLayout(); }},
        {"dosappend", &dosPath, [](TBlankArchive& a) { return a.Append(*Record(60, 6, "added"), false); }},
    };
    for (const auto& c : changes) {
        setup();
        const std::string old = FileBytes(*c.file);
        ASSERT_TRUE(c.change(*TBlankArchive::Create(*c.file))) << c.name;
        // A first run without any failure gives the bytes that a complete change leaves. They have
        // to differ from the old ones, or the checks below could not tell the two outcomes apart.
        const std::string whole = FileBytes(*c.file);
        ASSERT_NE(whole, old) << c.name;
        const int steps = failing_writes::EachStepFailingInTurn(
            setup, [&] { return c.change(*TBlankArchive::Create(*c.file)); },
            [&](bool succeeded, bool stepFailed) {
                const std::string now = FileBytes(*c.file);
                EXPECT_TRUE(now == old || now == whole) << c.name << " failing " << failing_writes::failed;
                EXPECT_EQ(succeeded, now == whole) << c.name << " failing " << failing_writes::failed;
                // The new file that a rewrite puts beside the archive must be gone afterwards,
                // whether the change went through or not.
                EXPECT_EQ(GetFileAttributesA(NewFileNameBeside(*c.file).c_str()), INVALID_FILE_ATTRIBUTES) << c.name;
                if (stepFailed && !succeeded)
                    EXPECT_EQ(now, old) << c.name;
            });
        EXPECT_GE(steps, 2) << c.name;
    }
}

// Replacing a record is one change: a failed write (here the second of the
// old way, the append after the delete) or a lock another work place holds
// leaves the old record in the archive.
TEST(BlankArchive, AReplaceThatFailsKeepsTheOldRecord)
{
    const std::string path = TempArchive("replace");
    auto archive = TBlankArchive::Create(path);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(archive->Append(*Record(static_cast<std::uint16_t>(i), i, "old" + std::to_string(i)), false));
    const std::vector<std::string> before = Stamps(*archive);
    auto stillThere = [](const TArchiveRecord& old) { return old.Time == 1; };
    {
        // The lock is held by a second object for the length of this block, as another work place
        // would hold it, and is released at the end so that the last replacement can go through.
        TArchiveLock neighbour(path, 0);
        ASSERT_TRUE(neighbour.Held());
        // A short wait makes the refusal come soon. The setting is static, so 10000 is set again
        // for what follows.
        TBlankArchive::LockWaitMs = 50;
        auto record = Record(9, 9, "new");
        EXPECT_FALSE(archive->ReplaceRecordIf(1, stillThere, *record, false));
        TBlankArchive::LockWaitMs = 10000;
    }
    EXPECT_EQ(Stamps(*TBlankArchive::Create(path)), before);
    // A condition that says no means that the record is not the one the caller saw. The
    // replacement is refused and record 1 stays for the next attempt.
    auto gone = [](const TArchiveRecord&) { return false; };
    auto record = Record(9, 9, "new");
    EXPECT_FALSE(archive->ReplaceRecordIf(1, gone, *record, false));
    ASSERT_TRUE(archive->ReplaceRecordIf(1, stillThere, *record, false));
    // The new record goes to the end and not into the old one's place, so 2/2 now stands before
    // it.
    EXPECT_EQ(Stamps(*TBlankArchive::Create(path)), (std::vector<std::string>{"0/0/old0", "2/2/old2", "9/9/new"}));
}

namespace {

// Damages its copy of the archive in one to three rounds and returns it. A round picks a place and
// one of five changes: a random byte, a cut, an edge value, an insertion or an erasure. The loop
// ends early when nothing is left, since a place needs at least one byte to point at.
std::string MutateArchive(std::string bytes, std::mt19937& random)
{
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : static_cast<size_t>(random() % n); };
    for (int r = 0, rounds = 1 + static_cast<int>(random() % 3); r < rounds && !bytes.empty(); ++r) {
        const size_t at = pick(bytes.size());
        switch (random() % 5) {
        case 0:
            bytes[at] = static_cast<char>(random());
            break;
        case 1:
            bytes.resize(at);
            break;
        case 2: {   // lengths and counts near the edges
            // 0x7FFB is 32763, the greatest length in the short form, and 0x7FFC the first that
            // needs the long one; 12 is the size of a record head.
            static constexpr std::uint16_t kEdges[] = {0, 1, 12, 0x7FFB, 0x7FFC, 0x7FFF, 0x8000, 0xFFFF};
            const std::uint16_t v = kEdges[random() % 8];
            bytes[at] = static_cast<char>(v & 0xFF);
            if (at + 1 < bytes.size())
                bytes[at + 1] = static_cast<char>(v >> 8);
            break;
        }
        case 3:
            bytes.insert(at, std::string(1 + pick(6), static_cast<char>(random())));
            break;
        default:
            bytes.erase(at, 1 + pick(12));
            break;
        }
    }
    return bytes;
}

}  // namespace

TEST(BlankArchiveFuzz, MutatedArchivesOfBothLayoutsReadOrStopCleanly)
{
    // A Windows archive is its records one after another with no count in front, so storing three
    // records into one stream makes a whole archive without a file.
    TByteStream windows;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Record(static_cast<std::uint16_t>(i), i, "text\r" + std::to_string(i))->Store(windows, false));
    const std::string windowsBytes(windows.Bytes().begin(), windows.Bytes().end());
    const std::string samples[] = {windowsBytes, DosArchive(3)};
    // The fixed seed repeats the same mutations on each run, so a failing round can be found
    // again.
    std::mt19937 random(42);
    int records = 0;
    for (int i = 0; i < 100000; ++i) {
        const std::string bytes = MutateArchive(samples[i & 1], random);
        auto archive = TBlankArchive::OverBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        if (!archive)
            continue;
        ASSERT_FALSE(archive->GoTo(0) && archive->RecordCount() > 0);
        // The body runs once even for an empty archive, where ReadCurrent gives null. An
        // unreadable record is passed over in the same way, and the walk ends when Next returns
        // true.
        do {
            if (auto record = archive->ReadCurrent()) {
                ++records;
                for (const auto& value : record->Values)
                    value->DisplayText();
            }
        } while (!archive->Next());
    }
    // The mutations reach later records too: a fair share still reads.
    EXPECT_GT(records, 50000);
}
