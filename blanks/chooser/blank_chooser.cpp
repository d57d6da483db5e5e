// The blank chooser's list and window.
#include "blanks/chooser/blank_chooser.h"
#include "blanks/chooser/blank_search_dialog.h"
#include "blanks/editor/blank_open_file.h"

#include <algorithm>
#include <new>

#include "blanks/batch/blank_batch.h"
#include "blanks/blank_services.h"
#include "blanks/dialogs/blank_params_dialog.h"
#include "blanks/dialogs/section_name_dialog.h"
#include "blanks/list/blank_files.h"
#include "blanks/list/blank_list_hooks.h"
#include "blanks/list/blank_list_xml.h"
#include "blanks/list/blank_opening.h"
#include "blanks/settings/blank_settings_dialog.h"
#include "core/list_nodes.h"
#include "reports/ext_action_hooks.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/res_text.h"
#include "core/text_ops.h"
#include "ui/dialog_utils.h"
#include "ui/file_dialogs.h"
#include "ui/message.h"
#include "ui/message_pumps.h"

namespace {

enum : std::uint16_t {
    kTextTemporarySection = 10015,
    kTextAskDeleteSection = 10069,
    kTextAskDeleteBlank = 10070,
    kTextColumnSection = 10076,
    kTextColumnForm = 10077,
    kTextColumnFile = 10078,
    kTextColumnArchive = 10079,
    kTextColumnIdent = 10080,
    kTextColumnFormat = 10402,
    kTextViewTitle = 10117,
    kTextEditTitle = 10118,
    kTextArchiveTitle = 10119,
    kTextFoldersStatus = 10210,
    kTextNoFolders = 10211,
};

constexpr std::uint16_t kChooserStyle = 0x0670;
constexpr std::int32_t kWideColumn = 0x50046;
constexpr std::int32_t kDetailColumn = 0x810000;
constexpr std::int32_t kTreeFolderCell = 0x100000;
constexpr LRESULT kChooserAnswer = 666;
// The three arrays here are indexed by the chooser mode, 0 to 2, in the order edit, view, archive
// that the settings keys spell out. The query arrays in Dispatch and OpenBlankChooser keep the
// same order, so a change to the mode values has to reach them too.
constexpr std::uint16_t kWindowKinds[3] = {79, 80, 81};
constexpr std::int16_t kHelpContexts[3] = {704, 501, 502};
constexpr const char* kSettingsKeys[3] = {"Super Chooser Edit", "Super Chooser View", "Super Chooser Archive"};

enum : std::uint16_t {
    cmBlankProperties = 130,
    cmDosImport = 1014,
    cmCompileSection = 1015,
    cmExportListXml = 1021,
    cmUserSettings = 1026,
    cmChooserBlankWritten = 6677,
    cmChooserListsChanged = 6678,
    cmChooserBlankDeleted = 6679,
    cmChooserCopy = 24321,
    cmChooserExcelExport = 50018,
    cmChooserCalcExport = 50020,
    cmChooserXmlExport = 50021,
    cmRecalculate = 50011,
    cmBlankFoldersChanged = 50057,
};

std::uint16_t TitleId(int mode)
{
    return mode == kChooserEdit ? kTextEditTitle : mode == kChooserArchive ? kTextArchiveTitle : kTextViewTitle;
}


std::string ArchiveNamePart(const TBlankListItem& item)
{
    const std::string& archive = item.Header.Archive.Text();
    // Both separators count: "C:\ARC\A.BAR" and "C:A.BAR" give "A.BAR", and a bare name comes back
    // whole.
    const std::size_t cut = archive.find_last_of("\\:");
    return cut == std::string::npos ? archive : archive.substr(cut + 1);
}

// Gives GoToSection its loose comparison: upper case, outer blanks gone, so " Tax" and "TAX" are
// equal.
std::string FoldedWord(const std::string& text) { return UpperShort(TrimShort(ShortStr(text))).Str(); }

// Every cached blank of the section and below it.
std::vector<TBlankListItem*> BlanksUnder(const std::string& path)
{
    // The pointers belong to the cache and last no longer than its items; the callers therefore
    // finish their loop before they call RefreshBlankLists. Without a cache the result is empty.
    std::vector<TBlankListItem*> found;
    if (TBlankList* cache = EnsureBlankListCache())
        for (const auto& item : *cache)
            if (SectionMatches(&path, BlankPartText(item->Header)))
                found.push_back(item.get());
    return found;
}

// Every open editor of the blank closes without saving, then the file
// becomes its backup.
void DeleteBlank(const TBlankListItem& item)
{
    // The broadcast carries the bare address of this string, so the copy has to live until the
    // messages have been handled.
    const std::string path = item.Path();
    BroadcastCommand(6679, reinterpret_cast<LPARAM>(path.c_str()));
    // Pending messages are worked off first, so that closing the editors comes before the file
    // turns into its backup.
    DrainMessagesBusy();
    DeleteBlankFile(path, true);
}

}  // namespace

bool ExportBlankListToXml(TWindowBase* owner)
{
    enum : std::uint16_t { kTextExportXml = 10425, kTextXmlFiles = 10426, kTextAllFiles = 14757 };
    TStringNode* filters = AddFileFilter(LoadResString(kTextAllFiles), ShortStr("*"), nullptr);
    filters = AddFileFilter(LoadResString(kTextXmlFiles), ShortStr("XML"), filters);
    int filterIndex = 1;
    ShortStr name("blank_list");
    if (!RunFileDialog(owner, LoadResString(kTextExportXml), filters, filterIndex, fdSave, name))
        return false;
    return WriteBlankListXml(name.Str());
}

// ---------------------------------------------------------------- the list --

TBlankChooser::TBlankChooser(TWindowBase* parent, int mode, bool tree)
    : TReportWindow(parent, static_cast<std::uint16_t>(kChooserStyle | (mode == kChooserEdit ? tvsAppendRow : 0))),
      Mode(mode), Tree(tree)
{
}

// Clamped, so a mode out of range still picks an existing key.
const char* TBlankChooser::SettingsSection() { return kSettingsKeys[std::clamp(Mode, 0, 2)]; }

// Turns a row number into an entry, with null for a number outside the list or an empty list. The
// pointer is into Rows and dies when LoadData refills it.
const TBlankRow* TBlankChooser::RowAt(int row) const
{
    return row >= 0 && row < static_cast<int>(Rows.size()) ? &Rows[static_cast<std::size_t>(row)] : nullptr;
}

// The item is owned by Rows, so callers must drop the pointer once the list has been reloaded.
// Folder rows and a missing current row give null.
TBlankListItem* TBlankChooser::CurrentBlankRow()
{
    const TBlankRow* row = RowAt(CurRow);
    if (row == nullptr || IsFolder(*row))
        return nullptr;
    return std::get<std::unique_ptr<TBlankListItem>>(*row).get();
}

const TBlankSectionItem* TBlankChooser::CurrentSectionRow()
{
    const TBlankRow* row = RowAt(CurRow);
    return row ? std::get_if<TBlankSectionItem>(row) : nullptr;
}

int TBlankChooser::RowCount() { return static_cast<int>(Rows.size()); }

TStringValueNode* TBlankChooser::RowItems(int row)
{
    if (row == kHeaderRow) {
        if (!ShowsDetails())
            return ReportCells({{ResText(kTextColumnSection), kWideColumn}});
        // Same order as the cells measured in ResetColumnWidths, because Widths is matched by
        // index.
        const std::uint16_t titles[4] = {kTextColumnFile, kTextColumnArchive, kTextColumnFormat, kTextColumnIdent};
        std::vector<std::pair<std::string, std::int32_t>> cells{{ResText(kTextColumnForm), kWideColumn}};
        for (int i = 0; i < 4; ++i) {
            const std::string title = ResText(titles[i]);
            // A column is as wide as its title or its widest cell, whichever is more. The width
            // shares one number with the flags of kDetailColumn, hence the cap at 0xFFFF: a title
            // of 80 and cells of 120 give 0x810000 | 0x78.
            const int width = std::max(Widths[i], TableViewTextWidth(this, ShortStr(title)));
            cells.emplace_back(title, kDetailColumn | std::min(width, 0xFFFF));
        }
        return ReportCells(cells);
    }
    const TBlankRow* entry = RowAt(row);
    if (entry == nullptr)
        return nullptr;
    const std::int32_t value = IsFolder(*entry) && Tree ? kTreeFolderCell : 0;
    if (!ShowsDetails())
        return ReportCells({{RowText(*entry), value}});
    if (IsFolder(*entry))
        return ReportCells({{RowText(*entry), value}, {"", 0}, {"", 0}, {"", 0}, {"", 0}});
    const TBlankListItem& item = *std::get<std::unique_ptr<TBlankListItem>>(*entry);
    return ReportCells({{item.Title, 0},
                  {item.FileName, 0},
                  {ArchiveNamePart(item), 0},
                  {EditionText(item.Header).Str(), 0},
                  {item.Header.FirstIdent.Text(), 0}});
}

ShortStr TBlankChooser::GetTitle()
{
    std::string title = ResText(TitleId(Mode));
    if (CurrentSection)
        title += " / " + *CurrentSection;
    return ShortStr(title);
}

std::vector<std::string> TBlankChooser::StatusItems()
{
    std::string folders;
    // A missing hook counts as no folders, and the status line then shows the text for that;
    // otherwise the names are joined as "a;b", ahead of the base class's own items.
    const int count = BlankListHooks.FolderCount ? BlankListHooks.FolderCount() : 0;
    for (int i = 0; i < count && BlankListHooks.FolderAt; ++i)
        folders += (i ? ";" : "") + BlankListHooks.FolderAt(i);
    std::vector<std::string> items{ResText(kTextFoldersStatus) + (folders.empty() ? ResText(kTextNoFolders) : folders)};
    for (std::string& item : TReportWindow::StatusItems())
        items.push_back(std::move(item));
    return items;
}

bool TBlankChooser::IsFolderRow(int row)
{
    const TBlankRow* entry = RowAt(row);
    return entry != nullptr && IsFolder(*entry);
}

bool TBlankChooser::EnterFolder(int row)
{
    const TBlankRow* entry = RowAt(row);
    if (entry == nullptr || !IsFolder(*entry))
        return false;
    // Whatever the depth of the row's path, it is cut to one level below the present section: at
    // level 1 a three-word path keeps its first two words. Rows itself is left alone; LoadData
    // fills it from CurrentSection.
    const int level = CurrentSection ? SectionLevelCount(*CurrentSection) : 0;
    CurrentSection = SectionPrefix(std::get<TBlankSectionItem>(*entry).SectionPath, level + 1);
    return true;
}

bool TBlankChooser::CanOpenCurrent()
{
    // A folder is entered right here, and false keeps the caller from also opening it as a blank.
    if (IsFolderRow(CurRow)) {
        TableViewEnterLevel(this, CurRow);
        return false;
    }
    return true;
}

bool TBlankChooser::LoadData()
{
    // The table view's level decides: after a level up the section is cut.
    const int level = TableViewLevel(this);
    // CurrentSection and the table's level can disagree at this point. Fewer words than levels
    // means there is no section to show, and loading fails. With more words the section is
    // shortened: three words at level 2 keep the first two, and at level 0 the section is dropped
    // altogether, which FillBlankList receives as a null pointer.
    const int words = CurrentSection ? SectionLevelCount(*CurrentSection) : 0;
    if (words < level)
        return false;
    if (words > level) {
        if (level == 0)
            CurrentSection.reset();
        else
            CurrentSection = SectionPrefix(*CurrentSection, level);
    }
    TBlankList* cache = EnsureBlankListCache();
    if (cache == nullptr)
        return false;
    try {
        Rows = FillBlankList(CurrentSection ? &*CurrentSection : nullptr, *cache, Tree);
    } catch (const std::bad_alloc&) {
        Rows.clear();
        return false;
    }
    ResetColumnWidths();
    return RegisterReportWindow(this);
}

// Measures what the detailed columns need. WidthsStale stays true when the list holds no blank,
// and the four widths stay 0 outside edit mode, where the loop just looks for a blank row.
void TBlankChooser::ResetColumnWidths()
{
    std::fill(std::begin(Widths), std::end(Widths), 0);
    WidthsStale = true;
    for (const TBlankRow& row : Rows) {
        if (IsFolder(row))
            continue;
        WidthsStale = false;
        if (Mode != kChooserEdit)
            continue;
        const TBlankListItem& item = *std::get<std::unique_ptr<TBlankListItem>>(row);
        const std::string cells[4] = {item.FileName, ArchiveNamePart(item), EditionText(item.Header).Str(),
                                      item.Header.FirstIdent.Text()};
        for (int i = 0; i < 4; ++i)
            Widths[i] = std::max(Widths[i], TableViewTextWidth(this, ShortStr(cells[i])));
    }
}

void TBlankChooser::RefreshList()
{
    // A section whose last blank was deleted or renamed away comes back empty, so the chooser
    // climbs until a level has rows or the top is reached; an empty top level is left as it is.
    TableViewReload(this);
    while (Rows.empty() && TableViewLevel(this) > 0)
        TableViewLeaveLevel(this);
}

bool TBlankChooser::OpenCurrent()
{
    TBlankListItem* item = CurrentBlankRow();
    if (item == nullptr)
        return false;
    // Inside a selection dialog the row is the answer, not a blank to open.
    if (TableViewIsEmbedded(this)) {
        TableViewNotifyHost(this);
        return true;
    }
    return OpenBlankByMode(*item, Mode);
}

bool TBlankChooser::GoToSection(const std::string* section, bool exact)
{
    // A null section means the top level: the answer tells whether the chooser is there already,
    // and nothing moves.
    if (section == nullptr)
        return !CurrentSection;
    if (CurrentSection && *CurrentSection == *section)
        return true;
    // The path is walked from the top, since the rows at hand belong to another section.
    while (TableViewLevel(this) > 0)
        TableViewLeaveLevel(this);
    const int words = SectionLevelCount(*section);
    for (int i = 0; i < words; ++i) {
        // Rows is searched afresh for each word, because entering a level replaces it. The first
        // folder that matches is taken.
        const std::string word = SectionComponent(*section, i);
        int found = -1;
        for (int row = 0; row < RowCount() && found < 0; ++row) {
            const TBlankRow& entry = Rows[static_cast<std::size_t>(row)];
            if (!IsFolder(entry))
                continue;
            const std::string& text = RowText(entry);
            if (exact ? text == word : FoldedWord(text) == FoldedWord(word))
                found = row;
        }
        // A missing word ends the walk where it stands: if the third of three words is not found,
        // the chooser stays in the section of the first two and returns false.
        if (found < 0)
            return false;
        TableViewGoTo(this, 0, found);
        TableViewEnterLevel(this, found);
    }
    return true;
}

void TBlankChooser::GoToBlank(const std::string* section, const std::string& title)
{
    if (title.empty())
        return;
    // Sections and titles are stored with both variants: the shown one counts.
    const std::string shownSection = section ? TitleText(*section) : std::string();
    // With a null section the search goes on only if the chooser already shows the top level.
    if (!GoToSection(section ? &shownSection : nullptr, true))
        return;
    const std::string shown = TitleText(title);
    // The first blank with the shown title wins; without a match the current row stays.
    for (int row = 0; row < RowCount(); ++row) {
        const TBlankRow& entry = Rows[static_cast<std::size_t>(row)];
        if (!IsFolder(entry) && RowText(entry) == shown) {
            TableViewGoTo(this, 0, row);
            break;
        }
    }
    TableViewInvalidate(this, false);
}

void TBlankChooser::RenameSection(const TBlankSectionItem& folder)
{
    // Counted from 0, so the last word of a three-word path is number 2. BlanksUnder also returns
    // blanks in deeper sections, and they hold the renamed word at that same position.
    const int level = SectionLevelCount(folder.SectionPath) - 1;
    std::string name = SectionComponent(folder.SectionPath, level);
    if (!SectionNameDialog(this, name) || TrimShort(ShortStr(name)).Empty())
        return;
    // The section name is held in the blanks' own headers, so renaming a section means rewriting
    // the header of each blank in it and below it. The files keep their paths.
    for (TBlankListItem* item : BlanksUnder(folder.SectionPath)) {
        // Only the shown variant changes; the other after "~" stays.
        const std::string section = ReplaceSectionWord(BlankPartText(item->Header), level, name);
        item->Header.Part.SetText(ReplaceTitlePart(item->Header.Part.Text(), section));
        RewriteBlankHeader(*item, item->Path(), item->Path());
    }
    RefreshBlankLists();
}

void TBlankChooser::EditBlankProperties(TBlankListItem& item)
{
    TBlankParams params = BlankParamsOf(item.Header, item.FileName);
    if (!RunBlankParamsDialog(this, params, false))
        return;
    ShortStr file;
    ForceFileExt(ShortStr(params.FileName), LoadResString(10018), file);
    params.FileName = file.Str();
    // An archive is always a .BAR file, whatever extension was typed.
    if (!TrimShort(ShortStr(params.Archive)).Empty()) {
        ShortStr archive;
        ForceFileExt(ShortStr(params.Archive), LoadResString(10017), archive);
        params.Archive = archive.Str();
    }
    ApplyBlankProperties(params, item.Header);
    // Here the second path may differ from the first: it joins the item's folder with the name
    // from the dialog.
    RewriteBlankHeader(item, item.Path(), item.Folder + params.FileName);
    RefreshBlankLists();
}

void TBlankChooser::DeleteCurrent()
{
    if (const TBlankSectionItem* folder = CurrentSectionRow()) {
        if (ShowMessageBox(this, ResText(kTextAskDeleteSection), BoxWarning | BoxYesNo) != IDYES)
            return;
        // The blanks are gathered once, before the first deletion, and the refresh waits until the
        // loop is over.
        for (TBlankListItem* item : BlanksUnder(folder->SectionPath))
            DeleteBlank(*item);
    } else if (TBlankListItem* item = CurrentBlankRow()) {
        if (ShowMessageBox(this, ResText(kTextAskDeleteBlank), BoxWarning | BoxYesNo) != IDYES)
            return;
        DeleteBlank(*item);
    } else {
        return;
    }
    RefreshBlankLists();
}

bool TBlankChooser::RunChooserExtAction(std::uint16_t command)
{
    if (Mode != kChooserEdit || !ReportExtActions.RunOverTexts)
        return false;
    // The extension action gets three texts: file name, section and title. A folder row fills in
    // the section and leaves the other two empty.
    if (const TBlankSectionItem* folder = CurrentSectionRow())
        return ReportExtActions.RunOverTexts(kBlankChooserExtActionKind, command, {"", folder->SectionPath, ""});
    if (const TBlankListItem* item = CurrentBlankRow())
        return ReportExtActions.RunOverTexts(kBlankChooserExtActionKind, command,
                                             {item->FileName, BlankPartText(item->Header), item->Title});
    return false;
}

// Setting command to 0 marks it as handled. Cases refused by the mode still end that way, while
// the default case hands the command to the base class and returns without clearing it.
void TBlankChooser::DoCommand(std::uint16_t& command)
{
    const bool edit = Mode == kChooserEdit;
    // Inside a selection dialog a disabled command is swallowed here, before the extension actions
    // and the switch can act on it.
    if (TableViewIsEmbedded(this) && !CommandEnabled(command)) {
        command = 0;
        return;
    }
    if (IsExtActionCommand(command)) {
        RunChooserExtAction(command);
        command = 0;
        return;
    }
    switch (command) {
        case cmBlankProperties:
            if (!edit)
                break;
            // RenameSection gets a copy of the folder, because the refresh at its end may replace
            // the rows that this pointer leads into.
            if (const TBlankSectionItem* folder = CurrentSectionRow())
                RenameSection(TBlankSectionItem(*folder));
            else if (TBlankListItem* item = CurrentBlankRow())
                EditBlankProperties(*item);
            break;
        case cmNewRow:
        case cmInsertRow:
            if (edit && NewBlankInSection(this, CurrentSection.value_or(std::string())))
                RefreshBlankLists();
            break;
        case cmOpenRow:
            if (IsFolderRow(CurRow))
                TableViewEnterLevel(this, CurRow);
            else
                OpenCurrent();
            break;
        case cmFind:
            FindBlankCommand(*this);
            break;
        case cmDosImport:
            ImportDosBlankFiles(this, CurrentSection.value_or(std::string()));
            break;
        case cmExportListXml:
            if (edit)
                ExportBlankListToXml(this);
            break;
        case cmCompileSection:
            if (edit) {
                // The folder under the cursor goes before the section on show; a blank row at the
                // top level gives an empty string, which compiles the whole list.
                const TBlankSectionItem* folder = CurrentSectionRow();
                CompileChooserBlanks(BatchDefaultOptions(),
                                     folder ? folder->SectionPath : CurrentSection.value_or(std::string()));
            }
            break;
        case cmUserSettings:
            if (TBlankListItem* item = CurrentBlankRow(); edit && item)
                RunBlankUserSettings(this, item->Header, item->Path());
            break;
        case cmChooserListsChanged:
            if (BlankListHooks.CheckFolders)
                BlankListHooks.CheckFolders(false);
            RefreshList();
            break;
        case cmDeleteSelection:
            if (edit)
                DeleteCurrent();
            break;
        case cmRecalculate:
        case cmBlankFoldersChanged:
            RefreshBlankLists();
            break;
        default:
            TReportWindow::DoCommand(command);
            return;
    }
    command = 0;
}

bool TBlankChooser::CommandEnabled(std::uint16_t command)
{
    // A selection chooses; it neither edits, adds nor deletes.
    if (TableViewIsEmbedded(this) && (command == cmEditRow || command == cmNewRow || command == cmDeleteSelection))
        return false;
    if (IsExtActionCommand(command))
        return true;
    switch (command) {
        case cmBlankProperties:
        case cmNewRow:
        case cmDeleteSelection:
        case cmExportListXml:
        case cmCompileSection:
            return Mode == kChooserEdit;
        // Enter reaches the chooser through the open command's gate, so it
        // stays enabled in every mode; the folders-changed notice is the
        // program's own.
        case cmOpenRow:
        case cmBlankFoldersChanged:
        case cmFind:
        case cmDosImport:
        case cmChooserBlankWritten:
        case cmChooserListsChanged:
        case cmChooserBlankDeleted:
        case cmChooserCopy:
        case cmRecalculate:
            return true;
        case cmUserSettings:
            return Mode == kChooserEdit && CurrentBlankRow() != nullptr;
        // The table's own: select all, find in files, the office exports.
        case cmSelectAll:
        case cmFindInFiles:
        case cmChooserExcelExport:
        case cmChooserCalcExport:
        case cmChooserXmlExport:
            return TReportWindow::CommandEnabled(command);
        // A command without a case above counts as disabled, which also makes an embedded chooser
        // drop it in DoCommand.
        default:
            return false;
    }
}

void TBlankChooser::OnSetFocus(TMessage& msg)
{
    // The action menu is made on focus in edit mode if there is none yet, when the window handle
    // exists, and is reused afterwards; OnKillFocus just deactivates it.
    if (Mode == kChooserEdit && !ActionMenu && BlankListHooks.CreateChooserMenuSet)
        ActionMenu = BlankListHooks.CreateChooserMenuSet(HWnd);
    if (ActionMenu)
        ActionMenu->Activate();
    TReportWindow::OnSetFocus(msg);
}

void TBlankChooser::OnKillFocus(TMessage& msg)
{
    if (ActionMenu)
        ActionMenu->Deactivate();
    TReportWindow::OnKillFocus(msg);
}

void TBlankChooser::OnKeyDown(TMessage& msg)
{
    // Esc inside a folder climbs out of it; at the top it closes the chooser.
    if (msg.WParam == VK_ESCAPE && TableViewLevel(this) == 0 && SearchText.Empty()) {
        // Posted, not sent, so the frame closes after this handler has returned rather than
        // underneath it. With search text present Esc goes on to the base class.
        if (HWND frame = TableViewFrame(this))
            PostMessageA(frame, WM_CLOSE, 0, 0);
        msg.Result = 0;
        return;
    }
    // An extension action's accelerator comes first.
    if (Mode == kChooserEdit && ReportExtActions.Shortcut &&
        ReportExtActions.Shortcut(HWnd, kBlankChooserExtActionKind, static_cast<std::uint16_t>(msg.WParam))) {
        msg.Result = 0;
        return;
    }
    TReportWindow::OnKeyDown(msg);
}

void TBlankChooser::OnSysKeyDown(TMessage& msg)
{
    // Combinations with Alt arrive as WM_SYSKEYDOWN, so the accelerator test of OnKeyDown is
    // repeated here.
    if (Mode == kChooserEdit && ReportExtActions.Shortcut &&
        ReportExtActions.Shortcut(HWnd, kBlankChooserExtActionKind, static_cast<std::uint16_t>(msg.WParam))) {
        msg.Result = 0;
        return;
    }
    TReportWindow::OnSysKeyDown(msg);
}

// ---------------------------------------------------------------- the frame --

TBlankChooserFrame::TBlankChooserFrame(TWindowBase* parent, std::uint8_t kind, const char* title, int mode)
    : TTableWindow(parent, kind, title), Mode(mode)
{
    Kind = kWindowKinds[std::clamp(mode, 0, 2)];
    HelpIdValue = kHelpContexts[std::clamp(mode, 0, 2)];
}

TTableView* TBlankChooserFrame::MakeTableView(void*)
{
    const bool tree = BlankListHooks.SectionsAsTree && BlankListHooks.SectionsAsTree();
    auto* chooser = new (std::nothrow) TBlankChooser(this, Mode, tree);
    // An embedded chooser loses the append row that the constructor gave edit mode, in line with
    // CommandEnabled refusing new rows there.
    if (chooser != nullptr && TableKind == twEmbedded)
        chooser->StyleWord &= static_cast<std::uint16_t>(~tvsAppendRow);
    return chooser;
}

bool TBlankChooserFrame::Dispatch(TMessage& msg)
{
    const UINT queries[3] = {kMsgEditChooserQuery, kMsgViewChooserQuery, kMsgArchiveChooserQuery};
    for (int mode = 0; mode < 3; ++mode)
        if (msg.Message == queries[mode]) {
            // A query for another mode is answered with 0, not passed on; OpenBlankChooser tells
            // the three kinds of chooser apart by this answer.
            msg.Result = Mode == mode ? kChooserAnswer : 0;
            return true;
        }
    if (msg.Message == kMsgGoToSection) {
        // LParam is a pointer to the sender's text, so this message has to be sent, not posted,
        // from within the program.
        const char* section = reinterpret_cast<const char*>(msg.LParam);
        std::string text = section ? section : "";
        // The loose comparison is used, so case and outer blanks in the words do not matter;
        // without a table view the answer is 0.
        msg.Result = View && Chooser()->GoToSection(&text, false) ? 1 : 0;
        return true;
    }
    return TTableWindow::Dispatch(msg);
}

TBlankChooserFrame* OpenBlankChooser(int mode)
{
    if (BlankListHooks.CheckFolders && !BlankListHooks.CheckFolders(true))
        return nullptr;
    const UINT queries[3] = {kMsgEditChooserQuery, kMsgViewChooserQuery, kMsgArchiveChooserQuery};
    TWindowBase* client = TableWindowMdiClient();
    if (client == nullptr || client->HWnd == nullptr)
        return nullptr;
    // One chooser per mode: the MDI children are asked in turn, and the first that answers is
    // restored if minimized and activated instead of opening a second.
    if (client && client->HWnd)
        for (HWND child = GetWindow(client->HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (SendMessageA(child, queries[std::clamp(mode, 0, 2)], 0, 0) == kChooserAnswer) {
                if (IsIconic(child))
                    ShowWindow(child, SW_RESTORE);
                SendMessageA(client->HWnd, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
                return dynamic_cast<TBlankChooserFrame*>(WindowObjectFromHandle(child));
            }
    auto* frame = TTableWindow::Create<TBlankChooserFrame>(nullptr, twPlain, nullptr, ResText(TitleId(mode)).c_str(), mode);
    if (frame == nullptr)
        return nullptr;
    if (!frame->CreateHandle()) {
        DisposeObject(frame);
        return nullptr;
    }
    return frame;
}

bool OpenBlankChooserAt(const std::string& section)
{
    // True when the section was reached; on false the chooser may still be open, showing the last
    // section found. SendMessageA returns after the walk is done, so the pointer from c_str stays
    // valid throughout.
    TBlankChooserFrame* frame = OpenBlankChooser(kChooserView);
    return frame != nullptr && frame->HWnd != nullptr &&
           SendMessageA(frame->HWnd, kMsgGoToSection, 0, reinterpret_cast<LPARAM>(section.c_str())) == 1;
}
