// The chart definitions and the graph definitions file: defaults, the office
// conversion, the list's order, the three file versions, the file at start
// and shutdown, and the reader under mutated input.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/code_page.h"
#include "core/message_box.h"
#include "core/utf8_text_stream.h"
#include "reports/chart_definitions.h"
#include "reports/graph_file.h"
#include "tests/failing_writes.h"
#include "tests/reports/ansi_text.h"

namespace {

// Writes graph files of any version, as the older program versions did.
class GraphSample {
public:
    // Lays down the header and a zero definition count, whose position is remembered so that Add
    // can patch it. Version 0 also has two bytes before the count and four after it.
    explicit GraphSample(int version) : Version(version)
    {
        Bytes = GraphFileHeader(version);
        // The 0x07 bytes fill places whose content the tests do not check. They are not zero, so a
        // reader that took a pair of them for a count would get 0x0707 and not an innocent 0.
        if (version == 0)
            Bytes += std::string(2, '\x7');
        CountAt = Bytes.size();
        Word(0);
        if (version == 0)
            Bytes += std::string(4, '\x7');
    }
    // name, items (name, expression, kind), from, to; then the version's
    // trailer: mode and step kind (0), or the flags, step kind and a style
    // block of blockSize with its covered bytes from fill (1 and 2).
    GraphSample &Add(const std::string &name, const std::vector<TChartItem> &items, std::uint8_t mode = 0,
                     std::uint16_t blockSize = 46, const TChartStyleBlock &fill = TChartStyleBlock())
    {
        // The count in the file grows with each Add, so Bytes is a complete file after each call
        // and calls can be chained. Only the low byte is patched; the high byte stays 0, which
        // limits a sample to 255 definitions.
        ++Count;
        Bytes[CountAt] = char(Count);
        if (Version == 0)
            Bytes += "\x7\x7";
        Text(name);
        // Versions 0 and 1 share these extra bytes: two after the name, four after the item count
        // and two before each item. Version 2 has none of them.
        if (Version < 2)
            Bytes += "\x7\x7";
        Word(std::uint16_t(items.size()));
        if (Version < 2)
            Bytes += std::string(4, '\x7');
        for (const TChartItem &item : items) {
            if (Version < 2)
                Bytes += "\x7\x7";
            Text(item.Name);
            Text(item.Expression);
            Bytes += char(item.Kind);
        }
        // The period is the same in all samples: from "0" to "12".
        Text("0");
        Text("12");
        // Version 0 ends a definition with one mode byte and the step kind and has no style block,
        // so blockSize and fill are ignored here.
        if (Version == 0) {
            Bytes += char(mode);
            Bytes += char(6);
            return *this;
        }
        // Later versions split the mode into two flag bytes: the first is set for mode 2 and is
        // read back as Single, the second is set for mode 1 and is read back as FromExpressions.
        // Any other mode leaves both 0.
        Bytes += char(mode == 2);
        Bytes += char(mode == 1);
        // Step kind 6 differs from the 5 of a new definition, so a test can tell that the byte was
        // really read.
        Bytes += char(6);
        Word(blockSize);
        // The stored size counts its own two bytes, so 36 covers 34 bytes and 4 covers 2. The
        // subtraction wraps in 16 bits: sizes 0 and 1 become 65534 and 65535, and the minimum
        // turns both into the full 44.
        const std::size_t covered = std::min<std::size_t>(44, std::uint16_t(blockSize - 2));
        // The copy starts two bytes into the block because the size field has just been written
        // from blockSize and not from fill.
        Bytes.append(reinterpret_cast<const char *>(&fill) + 2, covered);
        return *this;
    }
    std::string Bytes;

private:
    void Word(std::uint16_t v)
    {
        // Words are stored low byte first.
        Bytes += char(v & 0xFF);
        Bytes += char(v >> 8);
    }
    // Taken by value because the conversion to the OEM code page works in place. The length goes
    // into a single byte, so a text must not exceed 255 bytes.
    void Text(std::string text)
    {
        AnsiToOemBytes(text.data(), text.size());
        Bytes += char(text.size());
        Bytes += text;
    }
    int Version;
    std::size_t CountAt = 0;
    int Count = 0;
};

// Cyrillic names and quoted arguments take the texts through the code page conversion, and the two
// different kinds show whether the kind byte is kept with its item.
const std::vector<TChartItem> kItems = {{A("Выручка"), A("ОБОРОТ(\"90\")"), 0}, {A("Остаток"), A("САЛЬДО(\"51\")"), 2}};

// A block whose fields differ from those of a new definition, so a field the reader skipped shows
// up as a default. Target and WordD tell the version tests how much of the block was taken.
TChartStyleBlock StyleFill()
{
    TChartStyleBlock fill;
    fill.Style = 0x11D402;
    fill.WordA = 3;
    fill.WordB = 6;
    fill.WordC = 6;
    fill.WordD = 9;
    fill.Target = 4;
    fill.OfficeType = kOfficeChartBar;
    fill.OfficeFlags = kOfficeFlagLegend;
    fill.XAxisFlags = 1;
    fill.YAxisFlags = 2;
    return fill;
}

// Joins the names in stored order, so one comparison checks the content and the order of a list.
std::string Names(const TChartDefinitionList &list)
{
    std::string names;
    for (const auto &d : list.Entries())
        names += (names.empty() ? "" : "|") + d->Name;
    return names;
}

} // namespace

TEST(ChartDefinitionsTest, NewDefinitionsAndTheOfficeConversion)
{
    // The two flags of the constructor also choose the starting style: 0x1D401 when both are
    // false, 0x1D502 when both are true.
    const TChartDefinition plain(A("Продажи"), false, false), single(A("Сейчас"), true, true);
    EXPECT_EQ(plain.StepKind, 5);
    EXPECT_EQ(plain.Style.Style, 0x1D401u);
    EXPECT_EQ(single.Style.Style, 0x1D502u);
    EXPECT_EQ(plain.Style.Size, 46);
    EXPECT_EQ(plain.Style.WordA, 1);
    EXPECT_EQ(plain.Style.WordC, 2);
    EXPECT_EQ(plain.Style.Target, kChartTargetWindow);

    // Each row gives a window style with WordB and the office fields expected from it. WordB 2
    // sets the Y axis flag, 4 the X axis flag and 6 both. For style 5 the percent flag is the
    // default, and 0x8000000 together with 0x200000 replaces it by the value flag.
    struct Case {
        std::uint32_t style;
        std::uint16_t wordB;
        std::uint8_t type, flags, x, y;
    } const cases[] = {
        {0x1, 0, kOfficeChartLine, kOfficeFlagLines, 0, 0},
        {0x3 | 0x1000, 2, kOfficeChartLine, kOfficeFlagLines | kOfficeFlagLegend, 0, 1},
        {0x2 | 0x100, 4, kOfficeChartBar, kOfficeFlag3D, 1, 0},
        {0x4 | 0x200000, 6, kOfficeChartLine, kOfficeFlagMarkers | kOfficeFlagDataValue, 1, 1},
        {0x5, 0, kOfficeChartPie, kOfficeFlagDataPercent, 0, 0},
        {0x5 | 0x8000000 | 0x200000, 0, kOfficeChartPie, kOfficeFlagDataValue, 0, 0},
        {0x6 | 0x4000, 0, kOfficeChartArea, kOfficeFlagMarkers, 0, 0},
        {0x8, 0, kOfficeChartXY, 0, 0, 0},
        {0x9, 0, kOfficeChartLine, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // A new definition has the window as its target, so the first SetChartTarget call below
        // goes from window to office, which is the change that computes the office fields.
        TChartDefinition d("x", false, false);
        d.Style.Style = c.style;
        d.Style.WordB = c.wordB;
        SetChartTarget(d, kChartTargetCalc);
        EXPECT_EQ(d.Style.OfficeType, c.type) << std::hex << c.style;
        EXPECT_EQ(d.Style.OfficeFlags, c.flags) << std::hex << c.style;
        EXPECT_EQ(d.Style.XAxisFlags, c.x) << std::hex << c.style;
        EXPECT_EQ(d.Style.YAxisFlags, c.y) << std::hex << c.style;
        // A second change between office targets keeps the office fields.
        d.Style.OfficeFlags = 0x11;
        // The flags were set to 0x11 by hand. If the conversion ran again between two office
        // targets, it would overwrite what was chosen there.
        SetChartTarget(d, kChartTargetExcel);
        EXPECT_EQ(d.Style.OfficeFlags, 0x11);
    }
}

TEST(ChartDefinitionsTest, TheListIsSortedByBytesAndKeepsTheFirstOfAName)
{
    TChartDefinitionList list;
    // Six inserts leave five entries, as the second equal name is dropped. Names that differ in
    // case are different names, and byte order puts "Zeta" before "alpha".
    for (const std::string &name : {A("Сбыт"), A("Акты"), A("сбыт"), A("Акты"), std::string("Zeta"), std::string("alpha")})
        list.Insert(std::make_shared<TChartDefinition>(name, false, false));
    EXPECT_EQ(Names(list), A("Zeta|alpha|Акты|Сбыт|сбыт"));
    const auto first = list.Find(A("Акты"));
    ASSERT_TRUE(first);
    // Find hands out the stored object itself, so the new name is in the list at once but still at
    // the old position. Reorder must follow to restore the sorting that the list keeps.
    first->Name = A("Яблоки");
    EXPECT_TRUE(list.Reorder(first.get()));
    EXPECT_EQ(Names(list), A("Zeta|alpha|Сбыт|Яблоки|сбыт"));
    first->Name = "Zeta";
    // Another entry already has this name, so Reorder refuses and leaves the entry at its place,
    // index 3 in the order checked above.
    EXPECT_FALSE(list.Reorder(first.get()));
    EXPECT_EQ(list.IndexOf(first.get()), 3);
    // A copy is independent of the stored definition.
    first->Items = kItems;
    // The items must be copied too: if they were shared, editing the copy would change the stored
    // definition.
    auto copy = CopyChartDefinition(*first);
    copy->Items[0].Name = A("другое");
    EXPECT_EQ(first->Items[0].Name, A("Выручка"));
}

// The header is a short text in code page 866 naming the product, the
// version and the file's kind.
TEST(GraphFileTest, TheHeadersNameTheirVersions)
{
    const std::pair<int, const char *> versions[] = {{0, "1.5"}, {1, "3.0"}, {2, "3.1"}};
    for (const auto &[version, text] : versions) {
        const std::string content = Oem(std::string("Ледвик ") + text + " Графики\r\n");
        // The first byte is the length of the text after it, line end included. For "3.1" the text
        // has 20 bytes, so the file starts with 0x14.
        EXPECT_EQ(GraphFileHeader(version), std::string(1, char(content.size())) + content) << text;
    }
}

TEST(GraphFileTest, VersionTwoRoundTripsByteForByte)
{
    TChartDefinitionList list;
    auto a = std::make_shared<TChartDefinition>(A("Выручка по месяцам"), false, false);
    a->Items = kItems;
    // Kind 1 completes the set: with the two items of kItems the kinds 0, 1 and 2 all pass through
    // the file.
    a->Items.push_back({A("Выкл"), "1", 1});
    a->Style = StyleFill();
    // A reserved byte is set to show that the block is carried over as a whole, including parts
    // that have no named field.
    a->Style.Reserved[26] = 0x5A;
    auto b = std::make_shared<TChartDefinition>(A("Остатки"), true, true);
    b->FromExpression = "01.01.2026";
    b->ToExpression = std::string(300, 'x'); // cut to 255 when written
    list.Insert(a);
    list.Insert(b);
    const std::string bytes = WriteGraphDefinitions(list);
    // The writer uses the version 2 header, whatever version a list was read from.
    EXPECT_EQ(bytes.substr(0, GraphFileHeader(2).size()), GraphFileHeader(2));

    TChartDefinitionList read;
    ASSERT_EQ(ReadGraphDefinitions(bytes, read), TGraphRead::Whole);
    ASSERT_EQ(read.Count(), 2u);
    const auto &ra = *read.Find(A("Выручка по месяцам"));
    ASSERT_EQ(ra.Items.size(), 3u);
    EXPECT_EQ(ra.Items[1].Expression, A("САЛЬДО(\"51\")"));
    EXPECT_EQ(ra.Items[2].Kind, 1);
    // Comparing the raw block covers the reserved bytes as well as the named fields.
    EXPECT_EQ(std::memcmp(&ra.Style, &a->Style, sizeof ra.Style), 0);
    const auto &rb = *read.Find(A("Остатки"));
    EXPECT_TRUE(rb.Single);
    EXPECT_TRUE(rb.FromExpressions);
    EXPECT_EQ(rb.FromExpression, "01.01.2026");
    EXPECT_EQ(rb.ToExpression, std::string(255, 'x'));
    // Writing the list just read gives the same bytes, although one text was cut: the cut happened
    // in the first writing, so 255 characters go in and out unchanged the second time.
    EXPECT_EQ(WriteGraphDefinitions(read), bytes);
}

TEST(GraphFileTest, OlderVersionsReadAsTheyWereWritten)
{
    // The style for the size 36 samples, with the target, office and axis fields cleared, so the
    // expected target is 0 in those rows.
    TChartStyleBlock zeroTail = StyleFill();
    zeroTail.Target = zeroTail.OfficeType = zeroTail.OfficeFlags = zeroTail.XAxisFlags = zeroTail.YAxisFlags = 0;
    // In the size 4 row only two bytes of the style are in the file: 0xD402 comes from there and
    // the upper half 0x0001 from the default 0x1D401, giving 0x1D402, while WordD stays 0. Sizes 0
    // and 1 cover the whole block, hence target 4. Where a second definition follows, the count of
    // 2 proves that the reader stopped at the right byte. Version 0 rows derive the style and both
    // flags from the mode byte.
    struct Case {
        const char *what;
        std::string bytes;
        std::size_t count;
        std::uint32_t style; // of the first definition
        bool single, fromExpressions;
        std::uint16_t wordD;
        std::uint8_t target = 0; // 4 when the whole block was read
    } const cases[] = {
        {"v1 size 36", GraphSample(1).Add("a", kItems, 2, 36, zeroTail).Add("b", kItems, 0, 36, zeroTail).Bytes, 2,
         0x11D402, true, false, 9},
        {"v2 size 0", GraphSample(2).Add("a", kItems, 1, 0, StyleFill()).Add("b", {}).Bytes, 2, 0x11D402, false, true,
         9, 4},
        {"v2 size 1", GraphSample(2).Add("a", {}, 0, 1, StyleFill()).Add("b", {}).Bytes, 2, 0x11D402, false, false, 9, 4},
        {"v2 size 4", GraphSample(2).Add("a", {}, 0, 4, StyleFill()).Add("b", {}).Bytes, 2, 0x1D402,
         false, false, 0},
        {"v0 mode 0", GraphSample(0).Add("a", kItems, 0).Bytes, 1, 0x1D401, false, false, 0},
        {"v0 mode 1", GraphSample(0).Add("a", kItems, 1).Bytes, 1, 0x1D401, false, true, 0},
        {"v0 mode 2", GraphSample(0).Add("a", kItems, 2).Bytes, 1, 0x1D502, true, false, 0},
        {"v0 mode 3", GraphSample(0).Add("a", kItems, 3).Bytes, 1, 0x1D505, true, false, 0},
        {"equal names", GraphSample(2).Add("a", kItems).Add("a", {}).Add("A", {}).Bytes, 2, 0x1D401, false, false, 0},
    };
    for (const Case &c : cases) {
        TChartDefinitionList list;
        EXPECT_EQ(ReadGraphDefinitions(c.bytes, list), TGraphRead::Whole) << c.what;
        ASSERT_EQ(list.Count(), c.count) << c.what;
        const auto &first = *list.Find("a");
        EXPECT_EQ(first.Style.Style, c.style) << c.what << std::hex << " " << first.Style.Style;
        // The size in memory is 46 whatever the file said, so a short block from an old file is
        // written back at full size.
        EXPECT_EQ(first.Style.Size, 46) << c.what;
        EXPECT_EQ(first.Single, c.single) << c.what;
        EXPECT_EQ(first.FromExpressions, c.fromExpressions) << c.what;
        EXPECT_EQ(first.Style.WordD, c.wordD) << c.what;
        EXPECT_EQ(first.Style.Target, c.target) << c.what;
        EXPECT_EQ(first.StepKind, 6) << c.what;
    }
    // The first of two equal names is kept with its items.
    TChartDefinitionList list;
    ReadGraphDefinitions(GraphSample(2).Add("a", kItems).Add("a", {}).Bytes, list);
    EXPECT_EQ(list.Find("a")->Items.size(), 2u);
    EXPECT_EQ(list.Find("a")->Items[0].Name, A("Выручка"));
    // The length byte and the version text match version 2, but the Cyrillic letters did not go
    // through Oem, so the header is refused: it is compared by its bytes, not just by its version
    // number.
    EXPECT_EQ(ReadGraphDefinitions(std::string("\x14") + A("Ледвик 3.1 Графики\r\n"), list), TGraphRead::UnknownHeader);
}

TEST(GraphFileTest, TheListSavedAtShutdownIsFoundAtTheNextStart)
{
    // The files are looked up by bare name, so the test works in a folder of its own and goes back
    // to the old current folder at the end.
    char temp[MAX_PATH] = {}, old[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "lv_graph_file_test";
    CreateDirectoryA(folder.c_str(), nullptr);
    GetCurrentDirectoryA(MAX_PATH, old);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    // Files left by a run that was broken off would change the outcome of the first load.
    for (const char *name : {"LVW.GRF", "LV.GRF", "LVW.GRF.BAK"})
        DeleteFileA(name);

    // Resetting the global list stands for a new program start in this test.
    ChartDefinitionList.reset();
    EXPECT_FALSE(LoadChartDefinitions()); // the caller queues the notice
    EXPECT_FALSE(ChartDefinitionList);

    // CREATE_ALWAYS replaces a file of the same name, so the helper serves for new files and for
    // overwriting.
    auto write = [](const char *name, const std::string &bytes) {
        HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        CloseHandle(file);
    };
    // An old LV.GRF is read; a change is saved as LVW.GRF, read first next time.
    write("LV.GRF", GraphSample(1).Add(A("Старый"), kItems, 0, 36).Bytes);
    EXPECT_TRUE(LoadChartDefinitions());
    ASSERT_TRUE(ChartDefinitionList);
    EXPECT_EQ(Names(*ChartDefinitionList), A("Старый"));
    SaveChartDefinitions(); // not modified: nothing written
    EXPECT_EQ(GetFileAttributesA("LVW.GRF"), INVALID_FILE_ATTRIBUTES);
    ChartDefinitions().Insert(std::make_shared<TChartDefinition>(A("Новый"), false, false));
    // Saving depends on this mark, so code that changes the list has to set it. A successful save
    // clears it.
    ChartDefinitions().Modified = true;
    SaveChartDefinitions();
    EXPECT_FALSE(ChartDefinitionList->Modified);
    ChartDefinitionList.reset();
    // With the old file gone, the next load can find the definitions only in LVW.GRF.
    DeleteFileA("LV.GRF");
    EXPECT_TRUE(LoadChartDefinitions());
    EXPECT_EQ(Names(ChartDefinitions()), A("Новый|Старый"));

    // A file no version reads is kept aside before a changed list replaces it.
    write("LVW.GRF", "\x05junk!and more");
    ChartDefinitionList.reset();
    // True means here that a file was found, not that a list was read: the content starts with a
    // proper length byte, 5 for "junk!", but matches no version, and the global list stays empty.
    EXPECT_TRUE(LoadChartDefinitions());
    EXPECT_FALSE(ChartDefinitionList);
    // ChartDefinitions creates the list when there is none, unlike the bare pointer checked above.
    ChartDefinitions().Insert(std::make_shared<TChartDefinition>(A("Третий"), false, false));
    ChartDefinitions().Modified = true;
    SaveChartDefinitions();
    EXPECT_NE(GetFileAttributesA("LVW.GRF.BAK"), INVALID_FILE_ATTRIBUTES);

    ChartDefinitionList.reset();
    for (const char *name : {"LVW.GRF", "LV.GRF", "LVW.GRF.BAK"})
        DeleteFileA(name);
    // Windows does not remove a folder that is the current one of a process, so this must come
    // before RemoveDirectoryA. The folder must also be empty, hence the deletes.
    SetCurrentDirectoryA(old);
    RemoveDirectoryA(folder.c_str());
}

namespace {

// A counter outside any function, because BoxFunction takes a plain function pointer, which cannot
// carry captured state.
int GraphBoxes = 0;
// Stands in for the message box: it counts the call and answers OK at once, so the test does not
// wait for a user.
int WINAPI CountGraphBox(HWND, LPCSTR, LPCSTR, UINT)
{
    ++GraphBoxes;
    return IDOK;
}

} // namespace

// The list goes back to the folder it was read from, even when the current
// folder changed meanwhile (a file dialog, another data folder); a list
// another work place saved there meanwhile is not overwritten.
TEST(GraphFileTest, TheListIsSavedWhereItWasRead)
{
    char temp[MAX_PATH] = {}, old[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string home = std::string(temp) + "lv_graph_home", elsewhere = std::string(temp) + "lv_graph_elsewhere";
    CreateDirectoryA(home.c_str(), nullptr);
    CreateDirectoryA(elsewhere.c_str(), nullptr);
    GetCurrentDirectoryA(MAX_PATH, old);
    ASSERT_TRUE(SetCurrentDirectoryA(home.c_str()));
    {
        const std::string bytes = GraphSample(1).Add(A("Старый"), kItems, 0, 36).Bytes;
        HANDLE file = CreateFileA("LVW.GRF", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        CloseHandle(file);
    }
    ChartDefinitionList.reset();
    ASSERT_TRUE(LoadChartDefinitions());
    // The folder changes between load and save, which is the case under test: a save by bare name
    // would now put the file into the wrong folder.
    ASSERT_TRUE(SetCurrentDirectoryA(elsewhere.c_str()));
    ChartDefinitions().Insert(std::make_shared<TChartDefinition>(A("Новый"), false, false));
    ChartDefinitions().Modified = true;
    SaveChartDefinitions();
    EXPECT_FALSE(ChartDefinitionList->Modified);
    // Checks the other half: nothing was written to the folder that was current during the save.
    EXPECT_EQ(GetFileAttributesA((elsewhere + "\\LVW.GRF").c_str()), INVALID_FILE_ATTRIBUTES);
    ChartDefinitionList.reset();
    ASSERT_TRUE(SetCurrentDirectoryA(home.c_str()));
    EXPECT_TRUE(LoadChartDefinitions());
    EXPECT_EQ(Names(ChartDefinitions()), A("Новый|Старый"));

    // Another work place sharing the folder saves its list meanwhile: it
    // stays, this one's goes beside it and the user is told.
    const std::string theirs = GraphSample(1).Add(A("Чужой"), kItems, 0, 36).Bytes;
    {
        HANDLE file = CreateFileA("LVW.GRF", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, theirs.data(), DWORD(theirs.size()), &written, nullptr);
        CloseHandle(file);
    }
    // This list was loaded before the file was replaced, so it holds "Новый" and "Старый" but
    // knows nothing of "Чужой".
    ChartDefinitions().Insert(std::make_shared<TChartDefinition>(A("Третий"), false, false));
    ChartDefinitions().Modified = true;
    GraphBoxes = 0;
    const MessageBoxFunction savedBox = BoxFunction;
    BoxFunction = &CountGraphBox;
    SaveChartDefinitions();
    // Put back right after the save, before any check can end the test, so later tests do not run
    // with the counting function.
    BoxFunction = savedBox;
    EXPECT_EQ(GraphBoxes, 1);
    // The list did not reach its own file, so it still counts as changed.
    EXPECT_TRUE(ChartDefinitionList->Modified);
    ChartDefinitionList.reset();
    EXPECT_TRUE(LoadChartDefinitions());
    EXPECT_EQ(Names(ChartDefinitions()), A("Чужой"));
    TChartDefinitionList beside;
    {
        HANDLE file = CreateFileA("LVW.GRF.NEW", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        char buffer[4096] = {};
        DWORD read = 0;
        ReadFile(file, buffer, sizeof buffer, &read, nullptr);
        CloseHandle(file);
        // The view takes its length from the bytes read, as the file contains zero bytes that
        // would end a C string early.
        ReadGraphDefinitions(std::string_view(buffer, read), beside);
    }
    // The file beside holds this work place's complete list, not just the definition added last,
    // and nothing merged from the other one.
    EXPECT_EQ(Names(beside), A("Новый|Старый|Третий"));

    ChartDefinitionList.reset();
    SetCurrentDirectoryA(old);
    DeleteFileA((home + "\\LVW.GRF.NEW").c_str());
    DeleteFileA((home + "\\LVW.GRF").c_str());
    DeleteFileA((elsewhere + "\\LVW.GRF").c_str());
    RemoveDirectoryA(home.c_str());
    RemoveDirectoryA(elsewhere.c_str());
}

// The save at shutdown with each file step failing in turn: LVW.GRF is the
// old list whole or the new one, and a failed save keeps the list marked
// as changed.
TEST(GraphFileTest, ASaveWithEachStepFailingLeavesTheOldFileOrTheNewWhole)
{
    char temp[MAX_PATH] = {}, old[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "lv_graph_failing";
    CreateDirectoryA(folder.c_str(), nullptr);
    GetCurrentDirectoryA(MAX_PATH, old);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    const std::string before = GraphSample(1).Add(A("Старый"), kItems, 0, 36).Bytes;
    // Returns the present content of LVW.GRF, so each round can compare the file on disk with the
    // old and the new list.
    auto fileBytes = [] {
        std::string bytes;
        HANDLE file = CreateFileA("LVW.GRF", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        char buffer[4096] = {};
        DWORD read = 0;
        ReadFile(file, buffer, sizeof buffer, &read, nullptr);
        CloseHandle(file);
        return std::string(buffer, read);
    };
    // Filled by the preparation step and read by the check, both of which capture it by reference.
    std::string after;
    const MessageBoxFunction savedBox = BoxFunction;
    // A failed save may report to the user; the replacement keeps each round from stopping at a
    // real message box.
    BoxFunction = &CountGraphBox;
    // Takes three functions: one prepares a round, one saves and tells whether that succeeded, one
    // checks the outcome. The result is the number of steps that were made to fail.
    const int steps = failing_writes::EachStepFailingInTurn(
        [&] {
            // Each round starts again from the old file and a freshly loaded list, otherwise the
            // result of the previous round would decide this one.
            HANDLE file = CreateFileA("LVW.GRF", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            DWORD written = 0;
            WriteFile(file, before.data(), DWORD(before.size()), &written, nullptr);
            CloseHandle(file);
            ChartDefinitionList.reset();
            ASSERT_TRUE(LoadChartDefinitions());
            ChartDefinitions().Insert(std::make_shared<TChartDefinition>(A("Новый"), false, false));
            ChartDefinitions().Modified = true;
            // The expected new content is taken before the save, from the same list that will be
            // saved.
            after = WriteGraphDefinitions(ChartDefinitions());
        },
        [] {
            SaveChartDefinitions();
            // SaveChartDefinitions is judged by the mark alone: cleared means saved.
            return !ChartDefinitionList->Modified;
        },
        [&](bool succeeded, bool failed) {
            // Success must be reported exactly when no step failed. A mark cleared after a failure
            // would lose the changes, as nothing would save them again.
            EXPECT_EQ(succeeded, !failed) << failing_writes::failed;
            EXPECT_EQ(fileBytes(), succeeded ? after : before) << failing_writes::failed;
        });
    BoxFunction = savedBox;
    // Pins the number of file steps in a save. A change to how the file is written will show here
    // and calls for a look at the new step's failure.
    EXPECT_EQ(steps, 2);
    ChartDefinitionList.reset();
    // Failing rounds can leave these side files behind, and the folder can be removed only when it
    // is empty.
    for (const char *name : {"LVW.GRF", "LVW.GRF~", "LVW.GRF.NEW"})
        DeleteFileA(name);
    SetCurrentDirectoryA(old);
    RemoveDirectoryA(folder.c_str());
}

TEST(GraphFileTest, MutatedFilesReadWhatIsWholeAndNothingMore)
{
    const std::string samples[] = {
        GraphSample(0).Add("a", kItems, 2).Add("b", kItems, 1).Bytes,
        GraphSample(1).Add("a", kItems, 0, 36).Add("b", kItems, 2, 46, StyleFill()).Bytes,
        WriteGraphDefinitions([] {
            // The third sample comes from the program's own writer, the other two from
            // GraphSample, so all three versions are cut and mutated.
            TChartDefinitionList list;
            auto d = std::make_shared<TChartDefinition>("a", false, true);
            d->Items = kItems;
            list.Insert(d);
            list.Insert(std::make_shared<TChartDefinition>("b", true, false));
            return list;
        }()),
    };
    // Every cut of a sample keeps the definitions before the cut.
    for (const std::string &sample : samples) {
        std::size_t lastCount = 0;
        // The loop stops one byte short of the full sample, so the last definition is always
        // incomplete: the result is never Whole and fewer than two definitions are kept. A longer
        // cut must not give fewer definitions than a shorter one.
        for (std::size_t length = 0; length < sample.size(); ++length) {
            TChartDefinitionList list;
            const TGraphRead result = ReadGraphDefinitions(sample.substr(0, length), list);
            EXPECT_NE(result, TGraphRead::Whole) << length;
            EXPECT_GE(list.Count(), lastCount) << length;
            EXPECT_LT(list.Count(), 2u) << length;
            lastCount = list.Count();
        }
    }
    // The fixed seed repeats the same mutations in each run, so the index printed by a failed
    // check leads back to the same bytes.
    std::mt19937 random(57);
    constexpr int kMutations = 100000;
    int whole = 0;
    for (int i = 0; i < kMutations; ++i) {
        std::string bytes = samples[i % 3];
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % bytes.size();
            // The edits are a random byte, 0xFF as a large length or count, a removal of up to
            // eight bytes and an insertion of up to four. The last two shift what follows, so
            // lengths and counts no longer fit their data.
            switch (random() % 4) {
            case 0: bytes[at] = char(random()); break;
            case 1: bytes[at] = char(0xFF); break;
            case 2: bytes.erase(at, 1 + random() % 8); break;
            default: bytes.insert(at, 1 + random() % 4, char(random())); break;
            }
            // The next edit takes its position modulo the size, which must therefore not be zero.
            if (bytes.empty())
                bytes = "x";
        }
        TChartDefinitionList list;
        // The check below bounds the list by the file's size: 100 bytes allow at most 13
        // definitions, since 13 * 8 is 104 and the limit is 108, even if the count field says
        // 65535.
        const TGraphRead result = ReadGraphDefinitions(bytes, list);
        // Each definition needs bytes of its own, whatever the counts say.
        ASSERT_LE(list.Count() * 8, bytes.size() + 8) << i;
        // A mutated file that still reads whole need not come back byte for byte, as it may be of
        // an older version or hold equal names. What must hold is that the written form reads
        // whole and is written the same again.
        if (result == TGraphRead::Whole) {
            ++whole;
            const std::string written = WriteGraphDefinitions(list);
            TChartDefinitionList again;
            ASSERT_EQ(ReadGraphDefinitions(written, again), TGraphRead::Whole) << i;
            ASSERT_EQ(WriteGraphDefinitions(again), written) << i;
        }
    }
    // More than 2000 of the mutated files must read whole, otherwise the round trip above would
    // hardly have been tried.
    EXPECT_GT(whole, kMutations / 50);
}
