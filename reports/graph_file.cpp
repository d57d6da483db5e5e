// The graph definitions file's reader and writer.
#include "reports/graph_file.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "core/code_page.h"
#include "core/file_swap.h"
#include "core/file_utils.h"
#include "core/path_names.h"

namespace {

// A file larger than this is not a graph file the program wrote.
constexpr std::uint32_t kMostFileSize = 64u << 20;
// A text is stored behind a one-byte length, so 255 bytes is the longest that fits.
constexpr std::size_t kMostText = 255;

// Walks the file's bytes with a bounds check before every move. At never passes Bytes.size(),
// which is what keeps the subtraction in the checks from wrapping. It holds a view, not a copy, so
// the bytes must outlive the cursor.
class TGraphCursor {
public:
    explicit TGraphCursor(std::string_view bytes) : Bytes(bytes) {}
    bool Take(void *out, std::size_t count)
    {
        // Compared with what is left, not as At + count, so a huge count cannot overflow its way
        // past the test. On failure neither At nor the output changes.
        if (count > Bytes.size() - At)
            return false;
        std::memcpy(out, Bytes.data() + At, count);
        At += count;
        return true;
    }
    bool Skip(std::size_t count)
    {
        if (count > Bytes.size() - At)
            return false;
        At += count;
        return true;
    }
    bool Byte(std::uint8_t &v) { return Take(&v, 1); }
    // Copies the two bytes as they lie, which is right for the file's little-endian numbers
    // because Windows runs little-endian.
    bool Word(std::uint16_t &v) { return Take(&v, 2); }
    bool Flag(bool &v)
    {
        std::uint8_t b = 0;
        if (!Byte(b))
            return false;
        v = b != 0;
        return true;
    }
    bool Text(std::string &text)
    {
        std::uint8_t length = 0;
        // When the length promises more than is left, the length byte is already consumed and At
        // is not put back. Callers therefore give up at the first failure and do not try another
        // read.
        if (!Byte(length) || length > Bytes.size() - At)
            return false;
        text.assign(Bytes.data() + At, length);
        At += length;
        OemToAnsiBytes(text.data(), text.size());
        return true;
    }

private:
    std::string_view Bytes;
    std::size_t At = 0;
};

// Versions 0 and 1 wrap the count in ignored bytes: 2 before and 4 after, so their first item
// starts 8 bytes in, against 2 bytes in version 2. On failure the items read so far stay in the
// vector; ReadGraphDefinitions then drops the whole definition.
bool ReadItems(TGraphCursor &in, int version, std::vector<TChartItem> &items)
{
    const bool old = version < 2;
    std::uint16_t count = 0;
    if ((old && !in.Skip(2)) || !in.Word(count) || (old && !in.Skip(4)))
        return false;
    // Every item takes at least three bytes, so the count cannot make the
    // list grow past what the data holds.
    for (std::uint16_t i = 0; i < count; ++i) {
        TChartItem item;
        if ((old && !in.Skip(2)) || !in.Text(item.Name) || !in.Text(item.Expression) || !in.Byte(item.Kind))
            return false;
        items.push_back(std::move(item));
    }
    return true;
}

bool ReadDefinition(TGraphCursor &in, int version, TChartDefinition &definition)
{
    // Version 0 packs into one mode byte what later versions store as two flags and a style block.
    // Mode 1 sets FromExpressions, modes 2 and 3 set Single; mode 3, for example, gives style
    // 0x105 with kChartStyleDefaults added, and modes other than 2 and 3 give 1 with the same
    // defaults.
    if (version == 0) {
        std::uint8_t mode = 0;
        if (!in.Skip(2) || !in.Text(definition.Name) || !ReadItems(in, version, definition.Items) ||
            !in.Text(definition.FromExpression) || !in.Text(definition.ToExpression) || !in.Byte(mode) ||
            !in.Byte(definition.StepKind))
            return false;
        definition.FromExpressions = mode == 1;
        definition.Single = mode == 2 || mode == 3;
        // Single must be decided first, since the default block depends on it; the next line then
        // replaces that block's Style field.
        definition.Style = DefaultChartStyle(definition.Single);
        definition.Style.Style = (mode == 2 ? 0x102u : mode == 3 ? 0x105u : 1u) | kChartStyleDefaults;
        return true;
    }
    std::uint16_t size = 0;
    if (!in.Text(definition.Name) || !ReadItems(in, version, definition.Items) || !in.Text(definition.FromExpression) ||
        !in.Text(definition.ToExpression) || !in.Flag(definition.Single) || !in.Flag(definition.FromExpressions) ||
        !in.Byte(definition.StepKind) || !in.Word(size))
        return false;
    // Starting from the defaults gives a value to every field that a shorter stored block does not
    // reach.
    TChartStyleBlock block = DefaultChartStyle(false);
    // The stored size counts its own two bytes: 10 means 8 bytes follow. Sizes 0 and 1 wrap to
    // 65534 and 65535 in 16 bits and are cut to 44 like any other large one.
    const std::size_t covered = std::min<std::size_t>(44, std::uint16_t(size - 2));
    if (!in.Take(reinterpret_cast<char *>(&block) + 2, covered))
        return false;
    // The stored size only told how much to read; in memory the block is a full one.
    block.Size = sizeof(TChartStyleBlock);
    definition.Style = block;
    return true;
}

void AppendText(std::string &out, const std::string &text)
{
    // Works on a copy, so the list keeps its ANSI text while the file gets the OEM one. Cutting
    // comes first, so the length byte matches the bytes written.
    std::string stored = text.substr(0, kMostText);
    AnsiToOemBytes(stored.data(), stored.size());
    out += char(stored.size());
    out += stored;
}

void AppendWord(std::string &out, std::uint16_t v)
{
    // Low byte first, as TGraphCursor::Word expects: 0x0102 goes out as 02 01.
    out += char(v & 0xFF);
    out += char(v >> 8);
}

// Reads no more than the first kMostFileSize bytes. An empty file counts as success with no bytes,
// which ReadGraphDefinitions then reports as UnknownHeader.
bool ReadWholeFile(const std::string &path, std::string &bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const DWORD size = GetFileSize(file, nullptr);
    bool ok = size != INVALID_FILE_SIZE;
    bytes.assign(ok ? std::min<DWORD>(size, kMostFileSize) : 0, '\0');
    DWORD read = 0;
    ok = ok && (bytes.empty() || ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr));
    // Cut to what ReadFile delivered, so no zero filling is left at the end to be parsed as data.
    bytes.resize(ok ? read : 0);
    CloseHandle(file);
    return ok;
}

} // namespace

std::string GraphFileHeader(int version)
{
    static const char *const versions[] = {"1.5", "3.0", "3.1"};
    // "Ледвик " and " Графики" in code page 866.
    std::string text = "\x8B\xA5\xA4\xA2\xA8\xAA\x20";
    // A version outside 0..2 gets the nearest header, so the index stays inside the array.
    text += versions[std::clamp(version, 0, 2)];
    text += "\x20\x83\xE0\xA0\xE4\xA8\xAA\xA8\r\n";
    // The text is 20 bytes long, so the whole header is 21 with its length byte.
    return char(text.size()) + text;
}

TGraphRead ReadGraphDefinitions(std::string_view bytes, TChartDefinitionList &list)
{
    int version = -1;
    // The version is recognised by the whole header, length byte included. substr shortens itself
    // for a file smaller than the header, which then simply does not match.
    for (int v = 0; v <= kGraphFileVersion && version < 0; ++v)
        if (bytes.substr(0, GraphFileHeader(v).size()) == GraphFileHeader(v))
            version = v;
    if (version < 0)
        return TGraphRead::UnknownHeader;
    TGraphCursor in(bytes);
    std::uint16_t count = 0;
    if (!in.Skip(GraphFileHeader(version).size()) || (version == 0 && !in.Skip(2)) || !in.Word(count) ||
        (version == 0 && !in.Skip(4)))
        return TGraphRead::Damaged;
    // Definitions are inserted one by one, so those before a damaged one remain in the list when
    // Damaged is returned.
    for (std::uint16_t i = 0; i < count; ++i) {
        auto definition = std::make_shared<TChartDefinition>();
        if (!ReadDefinition(in, version, *definition))
            return TGraphRead::Damaged;
        list.Insert(std::move(definition));
    }
    return TGraphRead::Whole;
}

// The order of fields must stay that of the version 1 and 2 branch in ReadDefinition, as nothing
// in the file marks where a field begins.
std::string WriteGraphDefinitions(const TChartDefinitionList &list)
{
    std::string out = GraphFileHeader(kGraphFileVersion);
    AppendWord(out, std::uint16_t(std::min<std::size_t>(list.Count(), 0xFFFF)));
    std::size_t written = 0;
    for (const auto &definition : list.Entries()) {
        // Stops after 65535 definitions, the same limit as the count written above, so count and
        // contents agree.
        if (written++ == 0xFFFF)
            break;
        AppendText(out, definition->Name);
        const std::size_t items = std::min<std::size_t>(definition->Items.size(), 0xFFFF);
        AppendWord(out, std::uint16_t(items));
        for (std::size_t i = 0; i < items; ++i) {
            AppendText(out, definition->Items[i].Name);
            AppendText(out, definition->Items[i].Expression);
            out += char(definition->Items[i].Kind);
        }
        AppendText(out, definition->FromExpression);
        AppendText(out, definition->ToExpression);
        out += char(definition->Single);
        out += char(definition->FromExpressions);
        out += char(definition->StepKind);
        TChartStyleBlock block = definition->Style;
        // Set on a copy, leaving the list untouched. The reader works out from this size how many
        // bytes to take.
        block.Size = sizeof block;
        out.append(reinterpret_cast<const char *>(&block), sizeof block);
    }
    return out;
}

namespace {

// The folder the list was read from: saved there again, whatever the
// current folder is at shutdown.
std::string GraphFileFolder;
// LVW.GRF there as it was when the list was read.
TFileVersion GraphFileRead;

// "C:\data\LVW.GRF" gives "C:\data", without the closing slash, so callers add their own. A path
// without a folder, the empty one included, means the current folder.
std::string FolderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos)
        return path.substr(0, slash);
    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    return current;
}

} // namespace

bool LoadChartDefinitions()
{
    if (ChartDefinitionList)
        return true;
    ShortStr found;
    // LV.GRF is looked for only when LVW.GRF is not found.
    if (!FindInModulePath(ShortStr("LVW.GRF"), found) && !FindInModulePath(ShortStr("LV.GRF"), found))
        return false;
    ShortStr full;
    ExpandPath(found, full);
    GraphFileFolder = FolderOf(full.Str());
    // Taken of LVW.GRF even when LV.GRF was found, because that is the file SaveChartDefinitions
    // writes. It is noted before the read, so a change made meanwhile still counts as one made
    // elsewhere.
    GraphFileRead = FileVersionOf(GraphFileFolder + "\\LVW.GRF");
    std::string bytes;
    // The file exists, so the answer is true, but the list stays absent and SaveChartDefinitions
    // will write nothing.
    if (!ReadWholeFile(found.Str(), bytes))
        return true;
    auto list = std::make_unique<TChartDefinitionList>();
    const TGraphRead result = ReadGraphDefinitions(bytes, *list);
    if (result != TGraphRead::Whole)
        CopyFileAsBackup(found.Str(), found.Str() + ".BAK");
    // A damaged file still yields the definitions before the damage, while an unknown header
    // leaves the list absent.
    if (result != TGraphRead::UnknownHeader)
        ChartDefinitionList = std::move(list);
    return true;
}

TSaveResult SaveChartDefinitions()
{
    if (!ChartDefinitionList || !ChartDefinitionList->Modified)
        return TSaveResult::Nothing();
    const std::string bytes = WriteGraphDefinitions(*ChartDefinitionList);
    // Written beside and then put in place, so a failed write leaves the
    // old file whole.
    // Another work place sharing the folder may have saved its list since
    // this one was read: neither side's changes are lost.
    const std::string folder = GraphFileFolder.empty() ? FolderOf(std::string()) : GraphFileFolder;
    const std::string file = folder + "\\LVW.GRF";
    std::string kept;
    // Returning here leaves Modified set, so a later call tries the save again.
    if (!SaveUnlessChangedElsewhere(file, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), GraphFileRead, &kept))
        return TSaveResult::NotSaved(file, kept);
    ChartDefinitionList->Modified = false;
    return TSaveResult::Done(file);
}
