// The archive window, its standalone frame and the viewing machine's
// archive dialog.
#include "blanks/archive_window/archive_window.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "blanks/dialogs/blank_file_dialog.h"
#include "blanks/list/blank_list_hooks.h"
#include "blanks/list/blank_list_item.h"
#include "core/app_ini.h"
#include "core/date_text.h"
#include "core/list_nodes.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/dialog_utils.h"
#include "ui/message.h"
#include "ui/select_dialog.h"

namespace {

// Shows the records of a blank's archive as a table and carries records between the file and a
// viewing machine, either in a dialog attached to a viewer or in a standalone frame. Open sets
// Archive and has to succeed first; LoadData then reads the file into Rows, which painting,
// sorting and the commands share. A row keeps just the record's number, stamp and identifying
// values, so opening, replacing and deleting go back to the file by number. Storing, deleting and
// merging end with a reload, since they can leave those numbers stale. Header decides the columns
// and is null when the blank's list item cannot be read.
enum : std::uint16_t {
    kTextArchiveOf = 10075,
    kTextArchiveTitle = 10098,
    kTextDosLoss = 10204,
    kTextConvert = 10205,
    kTextArchiveStatus = 10206,
    kTextNoArchive = 10211,
    kTextArchiveFiles = 10213,
    kTextArchiveMask = 10214,
    kTextMerge = 10338,
    kTextDate = 10339,
    kTextTime = 10340,
    kTextDeleteOne = 10381,
    kTextDeleteMany = 10382,
    kTextReplace = 10385,
    kTextRecordChanged = 10386,
    kTextArchiveNotChanged = 10387,
};

constexpr std::uint16_t kArchiveStyle = 0x0D70;
// Flag bits joined to a width in pixels. RowItems cuts the width to 0xFFFF so that it cannot run
// into them.
constexpr std::int32_t kPixelColumn = 0x810000;
constexpr std::uint16_t cmMergeArchive = 150;
// Neither -1 nor 2 and above, so SortRows skips the value comparisons and goes straight to the
// stamp.
constexpr int kDateColumnKey = -2;

std::string Text(std::uint16_t id) { return LoadResString(id).Str(); }

std::string Trimmed(const std::string& text) { return TrimShort(ShortStr(text)).Str(); }

bool SameName(const TFieldValue& value, const std::string& name)
{
    return CompareShortNoCase(ShortStr(value.Name().Text()), ShortStr(name)) == 0;
}

// The record's last value of the name, taken out of it.
std::unique_ptr<TFieldValue> TakeValue(TArchiveRecord& record, const std::string& name)
{
    if (name.empty())
        return nullptr;
    // Searched from the back, so of several values with the same name the last one wins.
    for (auto it = record.Values.rbegin(); it != record.Values.rend(); ++it)
        if (*it && SameName(**it, name)) {
            auto value = std::move(*it);
            // A reverse iterator's base lies one past its element, hence the step: with three
            // values and the match on the last, it.base() is end() and next(it).base() is index 2.
            // The erase invalidates the iterator, so the function returns at once.
            record.Values.erase(std::next(it).base());
            return value;
        }
    return nullptr;
}

// The record's last value of the name, left in place.
const TFieldValue* KeyOf(const TArchiveRecord& record, const std::string& name)
{
    if (name.empty())
        return nullptr;
    // Same direction as TakeValue, so the key DeleteRecords compares is the one LoadRows put into
    // the row.
    for (auto it = record.Values.rbegin(); it != record.Values.rend(); ++it)
        if (*it && SameName(**it, name))
            return it->get();
    return nullptr;
}

std::string TimeText(std::int32_t seconds)
{
    char text[16];
    // 3661 gives 01:01:01. Hours wrap at 100, which keeps the text at the eight characters
    // RowItems reserves for the time column.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600 % 100, seconds / 60 % 60, seconds % 60);
    return text;
}

std::string ShownText(const TFieldValue* value) { return value ? value->DisplayText().Str() : "-"; }


}  // namespace

TArchiveWindow::TArchiveWindow(TWindowBase* parent, TArchiveWindowParams& params, bool attached)
    : TReportWindow(parent, kArchiveStyle), BlankFile(params.BlankFile), Viewer(params.Viewer), Standalone(!attached)
{
    // If this fails Header stays null: there are then no identifier, date or time columns, no
    // settings are read or written, and StoreBlank stops before collecting a record.
    if (auto item = ReadBlankListItem(BlankFile))
        Header = std::make_unique<TBlankHeader>(item->Header);
}

bool TArchiveWindow::Open(const std::string& archiveFile)
{
    Archive = TBlankArchive::Create(archiveFile);
    if (!Archive)
        return false;
    const std::int32_t records = Archive->RecordCount();
    // In the DOS layout one record is left out of the count, never going below 0. OpenArchiveFrame
    // treats a StartCount of 0 as an empty archive.
    StartCount = Archive->IsDosLayout() ? std::max(0, records - 1) : records;
    return true;
}

std::vector<std::pair<std::string, int>> TArchiveWindow::IdentColumns() const
{
    // The slot travels with the name because empty identifiers are skipped: with slots 0 and 2
    // filled, the second column still has to read Idents[2].
    std::vector<std::pair<std::string, int>> columns;
    if (Header)
        for (int i = 0; i < 4; ++i)
            if (std::string ident = Trimmed(Header->Idents[i].Text()); !ident.empty())
                columns.emplace_back(ident, i);
    return columns;
}

std::string TArchiveWindow::ColumnName(int column) const
{
    if (!Header)
        return {};
    // These names serve as settings keys, so date and time get fixed words instead of the resource
    // titles. With a key name, two identifiers and both flags set, columns 0 to 4 are the key, the
    // identifiers, SysDate and SysTime.
    std::vector<std::string> names;
    if (!Header->FirstIdent.Text().empty())
        names.push_back(Header->FirstIdent.Text());
    for (const auto& ident : IdentColumns())
        names.push_back(ident.first);
    if (Header->IdentFlags & 1)
        names.push_back("SysDate");
    if (Header->IdentFlags & 2)
        names.push_back("SysTime");
    // At most seven columns exist: the key, four identifiers, date and time. Outside that range
    // the empty name tells the settings methods that there is nothing to read or write.
    return column >= 0 && column < static_cast<int>(names.size()) && column < 7 ? names[static_cast<std::size_t>(column)]
                                                                               : std::string();
}

int TArchiveWindow::ColumnByName(const std::string& name) const
{
    // Settings hold a column's name, so a stored choice still finds its column after the order
    // changes. The match is case-sensitive, the first of equal names wins, and an empty or unknown
    // name gives -1.
    for (int column = 0; column < 7; ++column)
        if (!name.empty() && ColumnName(column) == name)
            return column;
    return -1;
}

std::string TArchiveWindow::SettingsBase() const
{
    if (!Header)
        return {};
    std::string name = Header->Archive.Text();
    // C:\DATA\pay.arc becomes pay.arc, then pay, and is returned as PAY. A name without a dot is
    // kept whole, because find then gives npos.
    const std::size_t cut = name.find_last_of("\\:");
    if (cut != std::string::npos)
        name = name.substr(cut + 1);
    name = name.substr(0, name.find('.'));
    return UpperShort(ShortStr(name)).Str();
}

const char* TArchiveWindow::SettingsSection() { return "ArchiveTabl"; }

int TArchiveWindow::RowCount() { return static_cast<int>(Rows.size()); }

void TArchiveWindow::LoadRows()
{
    // This destroys the old rows, so pointers into Rows, such as those held by StoreBlank and
    // DeleteRecords, must not be used after a reload.
    Rows.clear();
    if (!Archive)
        return;
    const std::string key = Header ? Header->FirstIdent.Text() : std::string();
    for (std::int32_t n = 0;; ++n) {
        // A true result from GoTo means there is no record to read at that number, and this is how
        // the loop ends.
        if (Archive->GoTo(n))
            break;
        auto record = Archive->ReadCurrent();
        if (!record)
            break;
        TArchiveRow row;
        row.Date = record->Date;
        row.Time = record->Time;
        // The place in the file, noted before any sorting; later it is the only way back from a
        // row to its record.
        row.Number = n;
        // The key is taken before the identifiers and leaves the record. An identifier with the
        // same name therefore gets the next value from the back, or null if there is none.
        row.Key = TakeValue(*record, key);
        for (const auto& [ident, slot] : IdentColumns())
            row.Idents[slot] = TakeValue(*record, ident);
        Rows.push_back(std::move(row));
    }
}

void TArchiveWindow::SortRows()
{
    // The sort key: -2 the stamp, -1 the key value, 2 to 5 an identifier.
    int key = kDateColumnKey;
    // SortColumn counts shown columns while the key needs the slot. With slots 0 and 2 filled,
    // column 2 gives slot 2 and key 4, which reads Idents[2]. The date and time columns, and no
    // column at all, fall through to the stamp.
    const auto idents = IdentColumns();
    if (SortColumn == 0)
        key = -1;
    else if (SortColumn > 0 && SortColumn <= static_cast<int>(idents.size()))
        key = idents[static_cast<std::size_t>(SortColumn - 1)].second + 2;
    const bool descending = SortDescending;
    std::stable_sort(Rows.begin(), Rows.end(), [&](const TArchiveRow& a, const TArchiveRow& b) {
        int order = 0;
        if (key == -1)
            order = CompareFieldValues(a.Key.get(), b.Key.get(), 1, -1);
        else if (key >= 2)
            order = CompareFieldValues(a.Idents[key - 2].get(), b.Idents[key - 2].get(), 1, -1);
        // Equal values are ordered by date and then time, so the sort direction applies to the
        // stamp as well.
        if (order == 0)
            order = a.Date != b.Date ? (a.Date < b.Date ? -1 : 1) : (a.Time != b.Time ? (a.Time < b.Time ? -1 : 1) : 0);
        // Both directions need a strict comparison: equal rows must give false either way, or the
        // ordering given to stable_sort would be invalid. Full ties stay in file order.
        return descending ? order > 0 : order < 0;
    });
}

bool TArchiveWindow::LoadData()
{
    // LoadRows leaves the rows in file order, so the sort has to follow every load meant for
    // display.
    LoadRows();
    SortRows();
    return RegisterReportWindow(this);
}

TStringValueNode* TArchiveWindow::RowItems(int row)
{
    const auto idents = IdentColumns();
    const bool dates = Header && (Header->IdentFlags & 1), times = Header && (Header->IdentFlags & 2);
    // The header row carries titles with column widths, the data rows texts with 0. Both must add
    // their cells in the same order: key, identifiers, date, time.
    if (row == kHeaderRow) {
        const std::string keyTitle = Header && !Header->FirstIdent.Text().empty() ? Header->FirstIdent.Text() : "-";
        // Measures the title and the cell text of every row, so the column fits its widest entry;
        // each such column costs one pass over Rows.
        auto width = [&](const std::string& title, auto cell) {
            int widest = TableViewTextWidth(this, ShortStr(title));
            for (const TArchiveRow& r : Rows)
                widest = std::max(widest, TableViewTextWidth(this, ShortStr(cell(r))));
            return kPixelColumn | std::min(widest, 0xFFFF);
        };
        std::vector<std::pair<std::string, std::int32_t>> cells{
            {keyTitle, width(keyTitle, [](const TArchiveRow& r) { return ShownText(r.Key.get()); })}};
        // The slot is captured through an initializer because a structured binding cannot be
        // captured directly before C++20.
        for (const auto& [ident, slot] : idents)
            cells.emplace_back(ident, width(ident, [slot = slot](const TArchiveRow& r) { return ShownText(r.Idents[slot].get()); }));
        if (dates) {
            ShortStr picture;
            GetDatePicture(picture);
            // Here the low part counts characters instead of pixels: the length of the date
            // picture, and 8 for the time.
            cells.emplace_back(Text(kTextDate), 0x10000 | picture.Length());
        }
        if (times)
            cells.emplace_back(Text(kTextTime), 0x10000 | 8);
        return ReportCells(cells);
    }
    if (row < 0 || row >= RowCount())
        return nullptr;
    const TArchiveRow& r = Rows[static_cast<std::size_t>(row)];
    std::vector<std::pair<std::string, std::int32_t>> cells{{ShownText(r.Key.get()), 0}};
    for (const auto& ident : idents)
        cells.emplace_back(ShownText(r.Idents[ident.second].get()), 0);
    if (dates) {
        ShortStr date;
        DayNumberToShortText(r.Date, date);
        cells.emplace_back(date.Str(), 0);
    }
    if (times)
        cells.emplace_back(TimeText(r.Time), 0);
    return ReportCells(cells);
}

std::vector<std::string> TArchiveWindow::StatusItems()
{
    // The archive's file name, or the text for no archive, comes before the items of the base
    // class.
    std::vector<std::string> items{Text(kTextArchiveStatus) + (Archive ? Archive->FileName() : Text(kTextNoArchive))};
    for (std::string& item : TReportWindow::StatusItems())
        items.push_back(std::move(item));
    return items;
}

// Holds even without a current row, as OpenRecord copes with a missing row itself.
bool TArchiveWindow::CanOpenCurrent() { return true; }

bool TArchiveWindow::StoreBlank()
{
    // A standalone window has no viewer whose blank could be stored, so the store commands open
    // the current record instead.
    if (Standalone) {
        OpenRecord();
        return false;
    }
    if (!Viewer || !Archive)
        return false;
    // Conversion runs only after a yes. A no goes on with the DOS layout, while a failed
    // conversion ends the store.
    if (Archive->IsDosLayout() && AskYesNo(this, Text(kTextDosLoss) + Text(kTextConvert), BoxQuestion) &&
        !Archive->ConvertToWindowsLayout()) {
        ShowErrorBox(this, Text(kTextArchiveNotChanged));
        return false;
    }
    if (!Header || Header->FirstIdent.Text().empty())
        return false;
    const std::string key = Header->FirstIdent.Text();
    auto record = Viewer->CollectArchiveRecord(key);
    if (!record)
        return false;
    // KeyIndex may lie outside Values. The key is then null, the search for an equal record is
    // skipped and the record is appended.
    const TFieldValue* newKey =
        record->KeyIndex >= 0 && record->KeyIndex < static_cast<int>(record->Values.size())
            ? record->Values[static_cast<std::size_t>(record->KeyIndex)].get()
            : nullptr;
    // Read afresh so that numbers and stamps match the file now. The rows stay in file order, so
    // the backward search meets the latest stored record first.
    LoadRows();
    bool store = true;
    const TArchiveRow* replaced = nullptr;
    for (auto it = Rows.rbegin(); it != Rows.rend() && newKey; ++it) {
        if (CompareFieldValues(it->Key.get(), newKey, 1, -1) != 0)
            continue;
        const std::string question = Text(kTextReplace) + " " + key + " = " + newKey->DisplayText().Str();
        // Only the last record with an equal key is asked about. Yes replaces it, no appends the
        // new record beside it, and cancel stores nothing.
        const int answer = ShowMessageBox(this, question, BoxWarning | BoxYesNoCancel);
        if (answer == IDCANCEL)
            store = false;
        else if (answer == IDYES)
            replaced = &*it;
        break;
    }
    // The old record gives way to the new one in a single change of the
    // file: a change that fails leaves the old one in place.
    bool stored = false;
    // The stamp is checked again on the record found at that number, so a different record that
    // has moved there since the reading is not replaced. The lambda uses a pointer into Rows, so
    // this must come before the reload.
    if (store && replaced)
        stored = Archive->ReplaceRecordIf(replaced->Number, [replaced](const TArchiveRecord& old) {
            return old.Date == replaced->Date && old.Time == replaced->Time;
        }, *record, true);
    else if (store)
        stored = Archive->Append(*record, true);
    if (stored)
        Viewer->SetArchiveLinked();
    // Runs after a cancel or a failed store too, since the record has been collected from the
    // viewer by then.
    Viewer->PackLists();
    TableViewReload(this);
    if (store && !stored)
        ShowErrorBox(this, Text(kTextArchiveNotChanged));
    // Tells that the user did not cancel; a failure to write is reported by the box above.
    return store;
}

bool TArchiveWindow::OpenRecord()
{
    if (!Archive)
        return false;
    const TArchiveRow* row = CurRow >= 0 && CurRow < RowCount() ? &Rows[static_cast<std::size_t>(CurRow)] : nullptr;
    // Gives null without a valid current row or when the record cannot be reached. The record is
    // read from the file because the row lacks its other values.
    auto readRecord = [&]() -> std::unique_ptr<TArchiveRecord> {
        if (!row || Archive->GoTo(row->Number))
            return nullptr;
        return Archive->ReadCurrent();
    };
    if (!Standalone) {
        if (auto record = readRecord(); record && Viewer)
            Viewer->FillFromArchiveRecord(*record);
        // The link is set even if no record could be read.
        if (Viewer)
            Viewer->SetArchiveLinked();
        return true;
    }
    auto record = readRecord();
    // A null record opens the blank unfilled. The frame closes only once a viewer has opened, and
    // the close is posted so that the window is not destroyed while its own method is running.
    if (OpenBlankFilledFrom(BlankFile, record.get()))
        if (HWND own = TableViewFrame(this))
            PostMessageA(own, WM_CLOSE, 0, 0);
    // False keeps DoCommand from notifying the host; only the attached window reports an opened
    // record.
    return false;
}

void TArchiveWindow::DeleteRecords()
{
    if (!Archive || Rows.empty())
        return;
    // Each record goes only while it still is the row's: another work place
    // may have changed the shared archive since the rows were read.
    const std::string keyName = Header ? Header->FirstIdent.Text() : std::string();
    // Builds the check for one row. It holds references to the row and to keyName, so Rows must
    // stay untouched until the last deletion is done.
    auto stillThere = [&keyName](const TArchiveRow& row) {
        return [&row, &keyName](const TArchiveRecord& stored) {
            if (stored.Date != row.Date || stored.Time != row.Time)
                return false;
            const TFieldValue* key = KeyOf(stored, keyName);
            // A record without a key matches only a row without one.
            return key == nullptr ? !row.Key : CompareFieldValues(key, row.Key.get(), 1, -1) == 0;
        };
    };
    std::vector<const TArchiveRow*> chosen;
    TCellRange range{};
    const bool block = TableViewHasBlock(this) && TableViewSelection(this, range);
    // Top may lie below Bottom, so the ends are put in order. A block of a single row goes the way
    // of the current row, with the question for one record.
    const int first = block ? std::min(range.Top, range.Bottom) : CurRow;
    const int last = block ? std::max(range.Top, range.Bottom) : CurRow;
    if (block && last > first) {
        char count[16];
        // Rows 3 to 7 give 5. The number is put in place of %s by hand, so the resource text never
        // serves as a format string.
        std::snprintf(count, sizeof count, "%d", last - first + 1);
        std::string question = Text(kTextDeleteMany);
        if (const std::size_t at = question.find("%s"); at != std::string::npos)
            question.replace(at, 2, count);
        if (!AskYesNo(this, question, BoxQuestion | BoxDefaultSecond))
            return;
        for (int row = first; row <= last; ++row)
            if (row >= 0 && row < RowCount())
                chosen.push_back(&Rows[static_cast<std::size_t>(row)]);
    } else {
        if (CurRow < 0 || CurRow >= RowCount() || !AskYesNo(this, Text(kTextDeleteOne), BoxQuestion | BoxDefaultSecond))
            return;
        chosen.push_back(&Rows[static_cast<std::size_t>(CurRow)]);
    }
    // Later records move up as earlier ones go: delete from the back.
    std::sort(chosen.begin(), chosen.end(), [](const TArchiveRow* a, const TArchiveRow* b) { return a->Number > b->Number; });
    bool changedMeanwhile = false;
    // A refused deletion does not stop the others; one message afterwards covers them all. Display
    // order may differ from file order, which is why the sort above goes by Number.
    for (const TArchiveRow* row : chosen)
        if (!Archive->DeleteRecordIf(row->Number, stillThere(*row)))
            changedMeanwhile = true;
    if (block && last > first)
        TableViewGoTo(this, 0, first);
    TableViewReload(this);
    if (changedMeanwhile)
        ShowErrorBox(this, Text(Archive->HeadsCoverFile() ? kTextRecordChanged : kTextArchiveNotChanged));
}

void TArchiveWindow::MergeArchive()
{
    if (!Archive)
        return;
    // The blank file dialog over the first archive folder, for archives.
    std::string filter = Text(kTextArchiveFiles);
    // The filter is a list of texts each ended by a null character. It is added as a char, since
    // appending the literal "\0" would add nothing.
    filter += '\0';
    filter += Text(kTextArchiveMask);
    filter += '\0';
    int filterIndex = 1;
    const std::string name = ChooseBlankFile(true, "", filter, true, filterIndex, HWnd, false);
    // An empty name means no file was chosen, and the archive stays as it is.
    if (name.empty())
        return;
    // The merge sorts as it goes; its backup copy is the archive before it.
    const bool merged = Archive->MergeFrom(name);
    TableViewReload(this);
    if (!merged)
        ShowErrorBox(this, Text(kTextArchiveNotChanged));
}

void TArchiveWindow::DoCommand(std::uint16_t& command)
{
    // The report window's handler comes first and may set the command to 0, which the switch takes
    // as already handled.
    ReportWindowCommand(this, command);
    switch (command) {
        case 0:
            return;
        case cmNewRow:
        case cmInsertRow:
            StoreBlank();
            break;
        case cmOpenRow:
            if (OpenRecord())
                TableViewNotifyHost(this);
            break;
        case cmMergeArchive:
            MergeArchive();
            break;
        case cmDeleteSelection:
            DeleteRecords();
            break;
        default:
            // The base class receives the command by reference and marks it itself, so this path
            // returns before the zeroing below.
            TReportWindow::DoCommand(command);
            return;
    }
    command = 0;
}

bool TArchiveWindow::CommandEnabled(std::uint16_t command)
{
    // These stay enabled whatever the rows are; the methods behind the store, open, merge and
    // delete commands check for a missing archive or row themselves.
    switch (command) {
        case cmSortAscending:
        case cmSortDescending:
        case cmNewRow:
        case cmInsertRow:
        case cmMergeArchive:
        case cmDeleteSelection:
        case cmFind:
        case cmOpenRow:
        case cmSelectAll:
        case cmFindInFiles:
            return true;
        // The archive dialog of a filled blank does not print its list.
        case cmPrint:
        case cmPrintNow:
            return Standalone;
        default:
            return TReportWindow::CommandEnabled(command);
    }
}

// ---- settings under the archive's own keys

int TArchiveWindow::ReadColumnWidth(const ShortStr& store, int column)
{
    const std::string name = ColumnName(column);
    if (name.empty() || SettingsBase().empty())
        return -1;
    // The key is the column's name alone; SettingsBase only has to be non-empty. -1 stands for no
    // stored width.
    return IniReadInt(TableViewSettingsFile(), store, ShortStr(name), -1);
}

void TArchiveWindow::WriteColumnWidth(const ShortStr& store, int column, int width)
{
    const std::string name = ColumnName(column);
    if (name.empty() || SettingsBase().empty())
        return;
    const ShortStr file = TableViewSettingsFile();
    if (width < 0 && IniReadString(file, store, ShortStr(name), ShortStr("<none>")) == ShortStr("<none>"))
        return;
    IniWriteInt(file, store, ShortStr(name), width < 0 ? -1 : width);
}

int TArchiveWindow::ReadFindColumn(const ShortStr& store)
{
    const std::string base = SettingsBase();
    if (base.empty())
        return -1;
    // For the base PAY the key is PAY.Find and its value a column name such as SysDate. A missing
    // entry reads as empty and so gives -1.
    return ColumnByName(IniReadString(TableViewSettingsFile(), store, ShortStr(base + ".Find"), ShortStr()).Str());
}

void TArchiveWindow::WriteFindColumn(const ShortStr& store, int column)
{
    const std::string base = SettingsBase();
    if (base.empty())
        return;
    const ShortStr file = TableViewSettingsFile(), key(base + ".Find");
    const std::string name = ColumnName(column);
    // Clearing the choice writes an empty value only where an entry already exists.
    if (name.empty() && IniReadString(file, store, key, ShortStr("<none>")) == ShortStr("<none>"))
        return;
    IniWriteString(file, store, key, ShortStr(name));
}

int TArchiveWindow::ReadSortColumn(const ShortStr& store)
{
    const std::string base = SettingsBase();
    if (base.empty())
        return -1;
    return ColumnByName(IniReadString(TableViewSettingsFile(), store, ShortStr(base + ".Sort"), ShortStr()).Str());
}

void TArchiveWindow::WriteSortColumn(const ShortStr& store, int column)
{
    const std::string base = SettingsBase();
    if (base.empty())
        return;
    const ShortStr file = TableViewSettingsFile(), key(base + ".Sort");
    const std::string name = ColumnName(column);
    // As with the find column, no sort column leaves a missing entry missing and empties an
    // existing one.
    if (name.empty() && IniReadString(file, store, key, ShortStr("<none>")) == ShortStr("<none>"))
        return;
    IniWriteString(file, store, key, ShortStr(name));
}

bool TArchiveWindow::ReadSortDescending(const ShortStr& store)
{
    const std::string base = SettingsBase();
    if (base.empty())
        return false;
    const ShortStr value = IniReadString(TableViewSettingsFile(), store, ShortStr(base + ".SortDir"), ShortStr());
    // D in either case means descending; anything else, a missing entry included, means ascending.
    return UpperShort(value) == ShortStr("D");
}

void TArchiveWindow::WriteSortDescending(const ShortStr& store, bool descending)
{
    const std::string base = SettingsBase();
    if (base.empty())
        return;
    const ShortStr file = TableViewSettingsFile(), key(base + ".SortDir");
    // Ascending is the default on reading, so it is written, as an empty value, only to replace an
    // existing entry.
    if (!descending && IniReadString(file, store, key, ShortStr("<none>")) == ShortStr("<none>"))
        return;
    IniWriteString(file, store, key, ShortStr(descending ? "D" : ""));
}

// ---------------------------------------------------------------- windows --

namespace {

std::string CaptionOf(const std::string& prefix, const std::string& blankFile)
{
    auto item = ReadBlankListItem(blankFile);
    // Without a readable list item the caption is the prefix alone.
    return item ? prefix + BlankTitleText(item->Header) : prefix;
}

// A select dialog whose list is an attached TArchiveWindow, with a merge button added to its bar.
class TArchiveDialog : public TSelectDialog {
public:
    TArchiveDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                   std::uint8_t barKind, void* argument, bool withButtons)
        : TSelectDialog(parent, templateName, width, height, title, barKind, argument, withButtons)
    {
        HelpContext = kArchiveHelp;
    }
    // Set by MakeList only after the archive has opened; RunViewerArchive takes null as a load
    // failure.
    TArchiveWindow* Window = nullptr;

    bool BuildControls() override
    {
        // The base class has to build the controls before a button can be added to the bar, and a
        // failure of either fails the dialog.
        return TSelectDialog::BuildControls() && AddBarButton(Text(kTextMerge).c_str(), cmMergeArchive, 0) != nullptr;
    }
    TWindow* MakeList(void* argument) override
    {
        // The untyped argument must really point to TArchiveWindowParams, as it does from
        // RunViewerArchive.
        auto* params = static_cast<TArchiveWindowParams*>(argument);
        auto* frame = TTableWindow::CreateEmbedded<TMadeTableWindow>(
            this, nullptr, [this, params](TTableWindow& host, void*) -> TTableView* {
                auto* window = new (std::nothrow) TArchiveWindow(&host, *params, true);
                // A window that cannot open its archive is deleted here, and the null result
                // leaves the frame without a view.
                if (window && !window->Open(params->ArchiveFile)) {
                    delete window;
                    return nullptr;
                }
                Window = window;
                return window;
            });
        if (frame)
            frame->HelpIdValue = kArchiveHelp;
        return frame;
    }
    SIZE ListExtent(TWindow*, int rows) override { return SIZE{70 * CharWidth, rows * LinePitch()}; }
};

}  // namespace

TTableWindow* OpenArchiveFrame(const std::string& archiveFile, const std::string& blankFile)
{
    TArchiveWindowParams params{archiveFile, blankFile, nullptr, false};
    TArchiveWindow* made = nullptr;
    const std::string caption = CaptionOf(Text(kTextArchiveOf), blankFile);
    auto* window = TTableWindow::Create<TMadeTableWindow>(
        nullptr, twPlain, nullptr, caption.c_str(), [&](TTableWindow& frame, void*) -> TTableView* {
            auto* view = new (std::nothrow) TArchiveWindow(&frame, params, false);
            if (view && !view->Open(archiveFile)) {
                delete view;
                return nullptr;
            }
            // Reached with null too, when the allocation failed, so made is tested before use.
            made = view;
            return view;
        });
    if (!window) {
        ShowArchiveLoadError(nullptr, archiveFile);
        return nullptr;
    }
    window->HelpIdValue = kArchiveHelp;
    // An empty archive does not appear: the blank opens to be filled.
    if (made && made->StartCount == 0) {
        // The frame has no handle yet, so the rows are loaded directly. OpenRecord then opens the
        // blank, unfilled if there is no current row, and has to finish before the frame and its
        // view are disposed of.
        made->LoadRows();
        made->OpenRecord();
        DisposeObject(window);
        return nullptr;
    }
    if (!window->CreateHandle()) {
        DisposeObject(window);
        return nullptr;
    }
    return window;
}

void RunViewerArchive(TArchiveViewerLink& viewer, const std::string& archiveFile, bool show)
{
    TArchiveWindowParams params{archiveFile, viewer.BlankFile(), &viewer, false};
    const std::string title = CaptionOf(Text(kTextArchiveTitle), params.BlankFile);
    auto* dialog = TSelectDialog::CreateWithButtons<TArchiveDialog>(viewer.Window(), &params, title.c_str());
    // Creation can also fail with a dialog present but no archive window in it; that dialog still
    // has to be disposed of.
    if (!dialog || !dialog->Window) {
        if (dialog)
            DisposeObject(dialog);
        ShowArchiveLoadError(viewer.Window(), archiveFile);
        return;
    }
    if (!show) {
        // The dialog is never run here, but StoreBlank can still put its questions and error
        // boxes, owned by the window that was not shown.
        dialog->Window->StoreBlank();
        DisposeObject(dialog);
        return;
    }
    // The dialog may be gone once its modal run ends, so the pointer is checked before the chosen
    // record is loaded and again before disposal.
    if (ExecDialogWithData(dialog, nullptr) == IDOK && IsValidPtr(dialog))
        dialog->Window->OpenRecord();
    if (IsValidPtr(dialog))
        DisposeObject(dialog);
}

bool OpenArchiveFrameOf(const std::string& archiveFile, const std::string& blankFile)
{
    return OpenArchiveFrame(archiveFile, blankFile) != nullptr;
}
