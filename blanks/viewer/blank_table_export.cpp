// Export of filled blanks.
#include "blanks/viewer/blank_table_export.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "blanks/editor/element_mask.h"
#include "blanks/elements/frame_element.h"
#include "blanks/elements/image_element.h"
#include "blanks/model/blank_texts.h"
#include "blanks/model/field_element.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/buf_file_stream.h"
#include "core/message_box.h"
#include "core/path_names.h"
#include "core/reporting_program.h"
#include "core/res_text.h"
#include "reports/export_records.h"
#include "ui/file_dialogs.h"

namespace {

constexpr std::uint32_t kUnset = 0xAAAAAAAA;
// Handed to SpreadOverMask as the mark for covered columns; FillBlankTable then cuts the line into
// runs at it.
constexpr char kCoveredMark = '\x13';
constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
constexpr std::uint16_t kTextWindowsText = 14901, kTextDosText = 14902, kTextPicture = 10138;
constexpr const char* kExportError = "Export error: ";
constexpr int kCancelled = 7;

std::string RightTrimmed(std::string text)
{
    // Only blanks are cut, not tabs. A text of nothing but blanks has no last character to keep
    // and becomes empty.
    const auto last = text.find_last_not_of(' ');
    text.resize(last == std::string::npos ? 0 : last + 1);
    return text;
}

// The field's row (from 1) as the viewing machine shows it.
std::string ExportedFieldRowText(TFieldElementView& field, int row)
{
    std::string text;
    field.OverlayLineText(text, field.Y + row - 1);
    const auto at = static_cast<std::size_t>(std::max(field.X - 1, 0));
    return text.size() > at ? text.substr(at) : std::string();
}

// The result is an index into the builder's three border records: width 1 gives 0, width 2 gives
// 1, and everything else gives 2.
std::int32_t FrameBorderIndex(int lineWidth) { return lineWidth == 1 ? 0 : lineWidth == 2 ? 1 : 2; }

void AddField(TBlankTableBuilder& builder, TFieldElementView& field)
{
    // The field's own font comes first, then bold, then the default. Each field with its own font
    // adds another font record, even if an equal one exists.
    std::int32_t font = builder.DefaultFont;
    if (field.Font) {
        LOGFONTA own{};
        // The stored font must hold at least a whole LOGFONTA, as that many bytes are copied. The
        // last byte of the face name is then set to nul, so that the name ends even if the stored
        // bytes fill the array.
        std::memcpy(&own, field.Font->data(), sizeof own);
        own.lfFaceName[LF_FACESIZE - 1] = 0;
        font = builder.AddFont(own);
    } else if (FieldIsBold(field)) {
        font = builder.BoldFont;
    }
    // Only fields that take no input are turned: orientation 1, 2 or 3 gives 90, 180 or 270, and
    // any other value gives 0.
    const std::int32_t angle = !field.IsInputField() && field.Orientation >= 1 && field.Orientation <= 3
                                   ? field.Orientation * 90
                                   : 0;
    // Plain fields are trimmed and narrowed to their text below; the others keep their full width
    // and trailing blanks.
    const bool plain = field.AssignedFromOutside && !field.Font && angle == 0;
    const int column = field.X - 1, row = field.Y - 1;
    if (plain && field.Height >= 2) {
        // Each line its own area, no wider than the lines above it need.
        int width = field.Width;
        // The width only shrinks from line to line. A field 20 wide with lines of 7, 12 and 3
        // characters gets areas 8, 8 and 4 cells wide. The text itself is stored whole, and an
        // empty line gets no area.
        for (int k = 1; k <= field.Height; ++k) {
            const std::string line = RightTrimmed(ExportedFieldRowText(field, k));
            width = std::min(width, static_cast<int>(line.size()) + 1);
            if (!line.empty())
                builder.FillArea(column, row + k - 1, width, 1, builder.StoreText(line), font, angle);
        }
        return;
    }
    // The lines go into one text with a CR between them, which StoreText turns into LF. Empty
    // lines are left out together with their break, while a line of blanks counts as text and
    // stays.
    std::string joined;
    for (int k = 1; k <= field.Height; ++k) {
        const std::string line = ExportedFieldRowText(field, k);
        if (line.empty())
            continue;
        joined += (joined.empty() ? "" : "\r") + line;
    }
    int width = field.Width;
    // A single plain line takes one cell more than its trimmed text: "Sum" in a field 10 wide
    // fills 4 cells. An empty value still fills one cell.
    if (plain && field.Height == 1) {
        joined = RightTrimmed(joined);
        width = std::min(width, static_cast<int>(joined.size()) + 1);
    }
    builder.FillArea(column, row, width, field.Height, builder.StoreText(joined), font, angle);
    // ResetRow gives each cell flag bit 0; it is cleared again for unturned fields of several
    // lines that have their own font and some text. Cell returns null outside the table, so a
    // field reaching past the edge is handled cell by cell.
    if (!joined.empty() && field.Height > 1 && field.Font && angle == 0)
        for (int r = row; r < row + field.Height; ++r)
            for (int c = column; c < column + width; ++c)
                if (TExportCell* cell = builder.Cell(r, c))
                    cell->flags &= ~1;
}

bool RunExchange(TViewingMachine& viewer, const std::string& file, std::uint16_t mode, int format,
                 const TExchangeOptions& options)
{
    // With no exchange hook installed the result is false, as for a failed write.
    return BlankEditorHooks.RunTextExchange && BlankEditorHooks.RunTextExchange(viewer, file, mode, format, options);
}

std::string RunSaveDialog(HWND owner, const std::string& initialName, const std::string& filter, int& filterIndex)
{
    char name[MAX_PATH] = {};
    // Copies at most MAX_PATH - 1 characters and always ends the buffer with nul; the dialog later
    // writes the chosen path into the same buffer.
    lstrcpynA(name, initialName.c_str(), sizeof name);
    OPENFILENAMEA record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = owner;
    record.lpstrFilter = filter.c_str();
    // Filter numbers start at 1 in this record, and 0 would select a custom filter, so smaller
    // values are raised to 1.
    record.nFilterIndex = static_cast<DWORD>(std::max(filterIndex, 1));
    record.lpstrFile = name;
    record.nMaxFile = sizeof name;
    record.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!SaveFileDialog(record))
        return {};
    // Updated only after a confirmed choice; on cancel the caller's index keeps its value.
    filterIndex = static_cast<int>(record.nFilterIndex);
    return name;
}

}  // namespace

std::string (*ExportFileChooser)(HWND owner, const std::string& initialName, const std::string& filter,
                                 int& filterIndex) = &RunSaveDialog;

// ---------------------------------------------------------------- builder --

TBlankTableBuilder::TBlankTableBuilder(double columnWidth, double rowHeight, int columns, int rows)
    : ColumnWidth(columnWidth), RowHeight(rowHeight), Columns(std::max(columns, 1)), Rows(std::max(rows, 1))
{
    columnWidths_.assign(static_cast<std::size_t>(Columns), ColumnWidth);
    Cells.resize(static_cast<std::size_t>(Rows));
    // DefaultFont is still -1 here, so these cells name no font yet. FillBlankTable resets the
    // text rows again once the fonts are added.
    for (int row = 0; row < Rows; ++row)
        ResetRow(row);
    // Three records, matching the indexes 0 to 2 from FrameBorderIndex; cells refer to them by
    // index, with -1 for no border.
    for (int i = 0; i < 3; ++i)
        borders_[i] = tblx::BorderRecord{1, i + 1, 0};
    Page.flags = 1;
    std::memset(Page.padding, 170, sizeof Page.padding);
    Page.scale = 100;
    Page.pagesAcross = Page.pagesDown = 1;
}

const char* TBlankTableBuilder::StoreText(const std::string& text)
{
    std::string stored = text;
    std::replace(stored.begin(), stored.end(), '\r', '\n');
    // The returned pointer must stay good while more texts are added. A deque does not move its
    // elements on push_back, whereas a vector would move short strings together with their
    // characters. The pointers end with the builder.
    texts_.push_back(std::move(stored));
    return texts_.back().c_str();
}

std::int32_t TBlankTableBuilder::AddFont(const LOGFONTA& font)
{
    // The face name is stored in the builder because the caller's LOGFONTA may be a local. Its
    // length is bounded, as a full array may have no nul.
    Fonts.push_back(
        ExportFontFromLogFont(font, StoreText(std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE)))));
    return static_cast<std::int32_t>(Fonts.size() - 1);
}

void TBlankTableBuilder::SetPageSetup(const TPageSetup& setup)
{
    Page.landscape = (setup.Flags & psLandscape) ? 1 : 0;
    // A scale of 0 or 100 leaves the page at 100 without flag 2.
    if (setup.Scale != 100 && setup.Scale != 0) {
        Page.flags |= 2;
        Page.scale = setup.Scale;
    }
    const std::uint16_t margins[] = {setup.Left, setup.Top, setup.Right, setup.Bottom};
    double* targets[] = {&Page.leftMargin, &Page.topMargin, &Page.rightMargin, &Page.bottomMargin};
    // A margin of 0 counts as not given: its target is left alone and it does not set flag 4.
    // Others are scaled by a tenth, so 25 becomes 2.5.
    for (int i = 0; i < 4; ++i)
        if (margins[i] != 0) {
            Page.flags |= 4;
            *targets[i] = margins[i] * 0.1;
        }
}

// Takes the row first, while FillArea, AddMerge and AddImage take the column first.
TExportCell* TBlankTableBuilder::Cell(int row, int column)
{
    if (row < 0 || row >= Rows || column < 0 || column >= Columns)
        return nullptr;
    return &Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// Replaces the whole row, with its texts and borders, so it has to run before anything is laid
// into that row. The cells copy DefaultFont at this moment; a later change of it does not reach
// them.
void TBlankTableBuilder::ResetRow(int row)
{
    TExportCell cell{};
    cell.text = nullptr;
    cell.fontIndex = DefaultFont;
    cell.textColor = kBlack;
    cell.backColor = kWhite;
    cell.horzAlignment = cell.vertAlignment = 1;
    cell.angle = 0;
    cell.leftBorder = cell.topBorder = cell.rightBorder = cell.bottomBorder = -1;
    cell.typeHint = 1;
    cell.flags = 1;
    Cells[static_cast<std::size_t>(row)].assign(static_cast<std::size_t>(Columns), cell);
}

void TBlankTableBuilder::FillArea(int column, int row, int columns, int rows, const char* text, std::int32_t font,
                                  std::int32_t angle)
{
    // Clips on all four sides: column -2 with 5 columns fills columns 0 to 2 and merges 3. Only
    // the area shrinks, the text stays whole. If nothing is left inside the table, neither cells
    // nor a merge are written.
    const int first = std::max(column, 0), top = std::max(row, 0);
    const int last = std::min(column + columns, Columns), bottom = std::min(row + rows, Rows);
    if (first >= last || top >= bottom)
        return;
    for (int r = top; r < bottom; ++r)
        for (int c = first; c < last; ++c) {
            TExportCell& cell = Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            // Each cell of the area shares the one stored pointer; no copy of the text is made.
            cell.text = text;
            cell.fontIndex = font;
            cell.angle = angle;
        }
    AddMerge(first, top, last - first, bottom - top);
}

void TBlankTableBuilder::AddMerge(int column, int row, int columns, int rows)
{
    if (columns * rows > 1)
        Merges.push_back(tblx::UnionRecord{column, row, columns, rows});
}

// A line belongs to the cells on both sides, so both get it. At the table's outer edge one side is
// missing and only the other is set. Taking the larger index makes the result independent of the
// order of the frames. The last column is included.
void TBlankTableBuilder::HorizontalBorder(int boundary, int firstColumn, int lastColumn, std::int32_t border)
{
    for (int column = firstColumn; column <= lastColumn; ++column) {
        if (TExportCell* above = Cell(boundary - 1, column))
            above->bottomBorder = std::max(above->bottomBorder, border);
        if (TExportCell* below = Cell(boundary, column))
            below->topBorder = std::max(below->topBorder, border);
    }
}

// The same for the cells left and right of a column boundary, with the last row included.
void TBlankTableBuilder::VerticalBorder(int boundary, int firstRow, int lastRow, std::int32_t border)
{
    for (int row = firstRow; row <= lastRow; ++row) {
        if (TExportCell* left = Cell(row, boundary - 1))
            left->rightBorder = std::max(left->rightBorder, border);
        if (TExportCell* right = Cell(row, boundary))
            right->leftBorder = std::max(right->leftBorder, border);
    }
}

void TBlankTableBuilder::FrameBorders(int x, int y, int w, int h, std::int32_t border)
{
    // With x = 3, y = 2, w = 5, h = 3 the lines lie at row boundaries 1 and 4 over columns 3 to 6,
    // and at column boundaries 3 and 7 over rows 1 to 3. The left line thus runs behind the
    // frame's first character column.
    HorizontalBorder(y - 1, x, x + w - 2, border);
    HorizontalBorder(y - 1 + h, x, x + w - 2, border);
    VerticalBorder(x, y - 1, y + h - 2, border);
    // A frame of width 1 is a single vertical line: the horizontal loops above get an empty column
    // range, and there is no second side to draw.
    if (w > 1)
        VerticalBorder(x + w - 1, y - 1, y + h - 2, border);
}

void TBlankTableBuilder::AddPageBreak(int row) { PageBreaks.push_back(tblx::PagebreakRecord{row, kUnset, 0.0}); }

void TBlankTableBuilder::AddImage(int column, int row, std::int32_t width, std::int32_t height,
                                  const std::string& file, bool keepProportions)
{
    TExportImage image;
    // Comes before the assignments, so that it cannot overwrite the values set below.
    InitExportImageShape(image);
    image.left = image.top = 1;
    image.width = width;
    image.height = height;
    image.fileName = StoreText(file);
    image.stretch = 1;
    image.keepRatio = keepProportions ? 1 : 0;
    Images.push_back(image);
    // The shape record points at the image just added, which is why Images is a deque: later
    // additions leave the earlier ones in place.
    Shapes.push_back(tblx::TableShapeRecord{column, row, 4, &Images.back()});
}

// The record points into the builder's own containers, so Build belongs after the last addition
// and must be called again after any further one. Empty lists go out as null with a count of 0.
// The title set earlier is kept, since the record is not cleared.
const TExportTable& TBlankTableBuilder::Build()
{
    rows_.clear();
    for (auto& cells : Cells)
        rows_.push_back(tblx::TableRowRecordT<char>{RowHeight, 2, Columns, cells.data(), 0});
    defaults_ = tblx::TableDefaultsRecord{127, DefaultFont, kBlack, kWhite, 1, 1, -1, 1};
    table_.columnCount = Columns;
    table_.columnWidths = columnWidths_.data();
    table_.rowCount = Rows;
    table_.rows = rows_.data();
    table_.unionCount = static_cast<std::int32_t>(Merges.size());
    table_.unions = Merges.empty() ? nullptr : Merges.data();
    table_.fontCount = static_cast<std::int32_t>(Fonts.size());
    table_.fonts = Fonts.empty() ? nullptr : Fonts.data();
    table_.borderCount = 3;
    table_.borders = borders_;
    table_.shapeCount = static_cast<std::int32_t>(Shapes.size());
    table_.shapes = Shapes.empty() ? nullptr : Shapes.data();
    table_.horzPagebreakCount = static_cast<std::int32_t>(PageBreaks.size());
    table_.horzPagebreaks = PageBreaks.empty() ? nullptr : PageBreaks.data();
    table_.pageSetup = &Page;
    table_.defaults = &defaults_;
    return table_;
}

// ------------------------------------------------------------- the blank --

void FillBlankTable(TViewingMachine& viewer, TBlankTableBuilder& builder)
{
    TDocumentModel& document = viewer.Document;
    builder.SetTitle(BlankTitleText(viewer.Blank.Header));
    builder.SetPageSetup(PageSetupFromBytes(viewer.Blank.Header.PageSetup));
    // Both fonts must exist before the rows are reset below, because ResetRow copies the default
    // font's index into each cell.
    builder.DefaultFont = builder.AddFont(viewer.CellLogFont(false));
    builder.BoldFont = builder.AddFont(viewer.CellLogFont(true));

    for (int row = 0; row < builder.Rows && static_cast<std::size_t>(row) < document.Lines.size(); ++row) {
        builder.ResetRow(row);
        // Table rows count from 0 and blank lines from 1, hence row + 1 for the mask.
        const std::string line = SpreadOverMask(document.Lines[static_cast<std::size_t>(row)].Text(),
                                                TElementMask(document.Elements, row + 1), kCoveredMark);
        // Each stretch between marks becomes an area starting at its first character that is not
        // blank. With # as the mark, "  Name: ###  end" gives "Name: " in columns 2 to 7 and "end"
        // in columns 13 to 15. Blanks inside and behind a run are kept.
        for (std::size_t start = 0; start < line.size();) {
            std::size_t end = line.find(kCoveredMark, start);
            if (end == std::string::npos)
                end = line.size();
            const std::size_t first = line.find_first_not_of(' ', start);
            // A first non-blank at or past the end belongs to the mark or to a later run, so this
            // stretch is empty and gets no area.
            if (first != std::string::npos && first < end) {
                const std::string run = line.substr(first, end - first);
                builder.FillArea(static_cast<int>(first), row, static_cast<int>(run.size()), 1,
                                 builder.StoreText(run), builder.DefaultFont, 0);
            }
            start = end + 1;
        }
    }

    // Elements come after all the text, since resetting a row would wipe their cells and borders.
    for (const auto& element : document.Elements) {
        switch (element->Kind) {
        case kKindFrame:
            if (const auto* frame = dynamic_cast<const TFrameElement*>(element.get());
                frame && (frame->Width != 0 || frame->Height != 0))
                builder.FrameBorders(frame->X, frame->Y, frame->Width, frame->Height,
                                     FrameBorderIndex(frame->LineWidth()));
            break;
        case kKindField:
            // Only fields that FieldIsPrinted accepts are exported.
            if (auto* field = dynamic_cast<TFieldElementView*>(element.get()); field && FieldIsPrinted(*field))
                AddField(builder, *field);
            break;
        case kKindPageBreak: builder.AddPageBreak(element->Y - 1); break;
        case kKindImage:
            // The column is X without the shift by one, the same boundary where FrameBorders puts
            // the left line. Sizes are one cell and one pixel short: at 8 pixels a column, a width
            // of 11 gives 79. Borders are drawn for a framed picture even if it is turned.
            if (const auto* image = dynamic_cast<const TImageElement*>(element.get())) {
                if (image->Framed)
                    builder.FrameBorders(image->X, image->Y, image->Width, image->Height, 0);
                // A turned picture has no shape of its own.
                if (image->Orientation == 0)
                    builder.AddImage(image->X, image->Y - 1,
                                     static_cast<std::int32_t>(builder.ColumnWidth * (image->Width - 1) - 1),
                                     static_cast<std::int32_t>(builder.RowHeight * (image->Height - 1) - 1),
                                     image->ShownFile.empty() ? image->StoredFile : image->ShownFile,
                                     image->Stretch == 0);
            }
            break;
        default: break;
        }
    }
}

int ExportBlank(TViewingMachine& viewer, const std::string& applicationWord, const std::string& options)
{
    try {
        const TCellMetrics& metrics = viewer.ScreenCellMetrics();
        // The last column of an element is X + Width - 1, so one at X = 70 with width 20 needs 89
        // columns. The count is capped at 4095 below, and areas past that are clipped by the
        // builder.
        int columns = viewer.Document.LongestLine;
        // Fields past the longest text line still get their cells.
        for (const auto& element : viewer.Document.Elements)
            if (element->CountsInWidth())
                columns = std::max(columns, element->X + element->Width - 1);
        TBlankTableBuilder builder(metrics.CharWidth(), metrics.LineHeight(), std::min(columns, 4095),
                                   static_cast<int>(viewer.Document.Lines.size()));
        FillBlankTable(viewer, builder);
        // The table refers to the builder's memory, so the builder has to live until the export
        // call returns.
        const TExportTable& table = builder.Build();
        // The words end in a blank that the export library does not take.
        return SheetExportTable(RightTrimmed(applicationWord.substr(0, 255)).c_str(), viewer.HWnd, &table,
                                options.substr(0, 255).c_str());
    } catch (const std::bad_alloc&) {
        // Not exported: a script must not hear of success.
        return -1;
    }
}

int ExportBlankReport(TViewingMachine& viewer, const std::string& applicationWord, const std::string& options)
{
    const int result = ExportBlank(viewer, applicationWord, options);
    // The code is returned in any case; the box only informs the user, and a cancelled export
    // stays silent.
    if (result != 0 && result != kCancelled)
        ShowErrorBox(&viewer, kExportError + std::to_string(result));
    return result;
}

int ExportBlankKind(TViewingMachine& viewer, int kind)
{
    static constexpr const char* kWords[] = {"WORD ", "EXCEL ", "OPENOFFICE CALC ", "XML ", "OPENOFFICE WRITER "};
    // A kind outside 0 to 4 exports nothing, shows no box and gives 0.
    if (kind < 0 || kind >= static_cast<int>(std::size(kWords)))
        return 0;
    return ExportBlankReport(viewer, kWords[kind], "");
}

bool ExportBlankFailed(TViewingMachine& viewer, const std::string& applicationWord, const std::string& options)
{
    // Cancelling counts as failure here too, since 7 is not 0; no box is shown.
    return ExportBlank(viewer, applicationWord, options) != 0;
}

// ------------------------------------------------------- text and picture --

// Read at each ask: the settings may change while a blank is open.
bool BalanceTextEnabled()
{
    ReadReportingProgramSettings();
    return ReportingProgramEnabled();
}

bool ExportBalanceText(TViewingMachine& viewer)
{
    // This call also rereads the settings, so the folder below is asked for after the refresh.
    if (!BalanceTextEnabled())
        return false;
    ShortStr folder(ReportingProgramFolder());
    // An empty folder stays empty, which leaves a bare file name relative to the current
    // directory.
    if (!folder.Empty())
        AddBackslash(folder, folder);
    ShortStr name;
    ForceFileExt(ShortStr(NamePart(viewer.FileName)), ShortStr("bal"), name);
    TExchangeOptions options;
    options.AskFrameStyle = false;
    return RunExchange(viewer, folder.Str() + name.Str(), FileModeReadWrite, xfFramedText, options);
}

bool SaveAsTextOrPicture(TViewingMachine& viewer)
{
    ShortStr initial;
    ForceFileExt(ShortStr(NamePart(viewer.FileName)), ShortStr("txt"), initial);
    // Each description and pattern ends with its own nul. The terminator that c_str adds makes the
    // second nul that the dialog needs at the end of the list.
    std::string filter;
    for (const auto& [description, pattern] :
         {std::pair{ResText(kTextWindowsText), "*.txt"}, std::pair{ResText(kTextDosText), "*.txt"},
          std::pair{ResText(kTextPicture), "*.bmp"}, std::pair{ResText(kTextAllFiles), "*.*"}})
        filter += description + '\0' + pattern + '\0';
    int index = 1;
    const std::string chosen = ExportFileChooser ? ExportFileChooser(viewer.HWnd, initial.Str(), filter, index) : "";
    // An empty path means cancelled or no chooser set; nothing is written then.
    if (chosen.empty())
        return false;
    ShortStr name;
    // The index follows the order of the filter list above, so 3 is the picture. Reordering the
    // list means changing this test and the one for ToAnsi.
    if (index == 3) {
        ForceFileExt(ShortStr(chosen), ShortStr("BMP"), name);
        return RunExchange(viewer, name.Str(), FileModeReadWrite, xfPicture, TExchangeOptions{});
    }
    DefaultFileExt(ShortStr(chosen), ShortStr("txt"), name);
    TExchangeOptions options;
    options.AskOverwrite = true;
    // Only the first filter asks for the Windows code page; the DOS text and "all files" entries
    // both leave it off.
    options.ToAnsi = index == 1;
    options.AskFrameStyle = true;
    return RunExchange(viewer, name.Str(), FileModeReadWrite, xfFramedText, options);
}
