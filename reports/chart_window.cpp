// The chart window, its printout and the opening of charts.
#include "reports/chart_window.h"

#include <algorithm>
#include <map>

#include "core/std_fonts.h"
#include "core/text_ops.h"
#include "reports/chart_control.h"
#include "reports/chart_export.h"
#include "reports/page_setup.h"
#include "reports/print_job.h"
#include "reports/print_preview.h"
#include "reports/table_view.h"
#include "reports/table_window.h"
#include "ui/dialog_utils.h"

namespace {

// Shows a chart definition in an MDI child window through an embedded chart control, and prints,
// exports and opens charts. Reload computes a fresh TChartDoc from the definition and feeds the
// control in order: style words, fonts, title, axis, values, labels, legends. SaveStyle goes the
// other way, taking the control's style back into the definition, and runs before closing and
// exporting. Control is set in AfterCreate and cleared in OnDestroy. OpenChart sends a definition
// either to an office program or to OpenChartWindow, which brings forward a window that already
// shows it.
constexpr int kFontHeader = 0, kFontAxes = 1, kFontLegend = 2;
constexpr int kStdFontOf[3] = {sfChartHdr, sfChartXY, sfChartLeg};
constexpr std::size_t kMostTitle = 127, kMostLabel = 63;

// Whether lvsheet can drive the application, asked once per run.
bool OfficeAvailable(const std::string &application)
{
    // CommandEnabled asks through this, so the answer is kept, a refusal included; an office
    // program installed meanwhile is noticed only after a restart.
    static std::map<std::string, bool> known;
    const auto found = known.find(application);
    if (found != known.end())
        return found->second;
    return known[application] = SheetDetectApp(application.c_str()) == 0;
}

// Passes a text to the control as a 32-bit property value, which holds the whole address only
// where pointers are 32 bits wide. The string must outlive the call, so callers keep it in a
// variable or in the chart.
std::int32_t TextValue(const std::string &text) { return std::int32_t(reinterpret_cast<std::intptr_t>(text.c_str())); }

} // namespace

// The base is built before Definition is initialized, so the title is read from the parameter
// before it is moved from.
TChartWindow::TChartWindow(TWindowBase *parent, std::shared_ptr<TChartDefinition> definition)
    : TDocWindow(parent, definition ? definition->Name.substr(0, kMostTitle).c_str() : ""),
      Definition(std::move(definition))
{
    Style |= WS_VISIBLE | WS_CLIPCHILDREN;
    HelpIdValue = kChartWindowHelp;
}

TChartWindow::~TChartWindow()
{
    // Done here and not left to the base destructor: while this destructor runs, virtual calls
    // still reach this class's OnDestroy, which destroys the control. The fonts go after the
    // control that uses them.
    DestroyHandle();
    DeleteFonts();
}

const char *TChartWindow::ClassName() { return "LvChartWindow"; }

void TChartWindow::FillClassInfo(WNDCLASSEXA &info)
{
    TDocWindow::FillClassInfo(info);
    HICON icon = LoadIconA(ProgramInstance(), "CHART");
    info.hIcon = icon ? icon : LoadIconA(nullptr, IDI_APPLICATION);
}

bool TChartWindow::Dispatch(TMessage &msg)
{
    if (msg.Message == WM_KILLFOCUS) {
        // The control keeps no focus of its own: it goes back to the window.
        HWND next = reinterpret_cast<HWND>(msg.WParam);
        if (next && HWnd && IsChild(HWnd, next))
            SetFocus(HWnd);
        DefaultProc(msg);
        return true;
    }
    return TDocWindow::Dispatch(msg);
}

void TChartWindow::AfterCreate()
{
    TDocWindow::AfterCreate();
    Control = ChartCreate(HWnd);
    // The control's handle is also its window handle: property calls take Control, window calls
    // take ControlWindow.
    ControlWindow = reinterpret_cast<HWND>(std::uintptr_t(Control));
    if (Control) {
        RECT client{};
        GetClientRect(HWnd, &client);
        MoveWindow(ControlWindow, 0, 0, client.right, client.bottom, TRUE);
        std::uint32_t style = Definition->Style.Style;
        // The single bit follows Definition->Single whatever the stored style says; Reload applies
        // the same rule to the definition itself.
        style = Definition->Single ? style | kChartStyleSingle : style & ~kChartStyleSingle;
        ChartSetProp(Control, kChartStyle, std::int32_t(style));
        ChartSetProp(Control, kChartStyle2, kChartSecondStyle);
        ChartSetProp(Control, kChartStyle3, kChartThirdStyle);
        ChartSetProp(Control, kChartSwitch, 1);
    }
    Reload();
}

bool TChartWindow::CanClose()
{
    // Comes before the base is asked, while the control still exists to be read.
    SaveStyle();
    return TDocWindow::CanClose();
}

bool TChartWindow::InList() const
{
    // The shared pointer keeps the definition alive after it has left the list. Reload and
    // SaveStyle test this first, so such a window keeps its last picture and writes nothing back.
    return ChartDefinitionList && ChartDefinitionList->IndexOf(Definition.get()) >= 0;
}

void TChartWindow::MakeFonts()
{
    DeleteFonts();
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    for (int i = 0; i < 3; ++i) {
        LOGFONTA record = StdFontRecs[kStdFontOf[i]];
        // An empty face name marks a font record that was not set; the default for that font takes
        // its place.
        if (!record.lfFaceName[0])
            record = DefaultStdFontRec(kStdFontOf[i]);
        // Heights are stored for 96 dpi: -16 becomes -20 on a 120 dpi screen.
        record.lfHeight = MulDiv(record.lfHeight, dpi, 96);
        Fonts[i] = CreateFontIndirectA(&record);
    }
}

void TChartWindow::DeleteFonts()
{
    for (HFONT &font : Fonts) {
        if (font)
            DeleteObject(font);
        // Cleared so that a second call, from MakeFonts or the destructor, does not delete the
        // same handle again.
        font = nullptr;
    }
}

void TChartWindow::Reload()
{
    if (!InList())
        return;
    TChartDefinition &definition = *Definition;
    definition.Style.Style =
        definition.Single ? definition.Style.Style | kChartStyleSingle : definition.Style.Style & ~kChartStyleSingle;
    // The old document is released before the new one is made, so the two never exist side by
    // side.
    Chart.reset();
    Chart = TChartDoc::Create(this, TChartDefRef::Create(&definition));
    if (!Chart)
        return;
    // WordC is missing here on purpose of order: FeedChart sends it after the values, because it
    // depends on the number of shown items.
    ChartSetProp(Control, kChartWordA, definition.Style.WordA);
    ChartSetProp(Control, kChartWordB, definition.Style.WordB);
    ChartSetProp(Control, kChartWordD, definition.Style.WordD);
    Chart->Compute();
    MakeFonts();
    for (int index = 0; index < 8; ++index) {
        // Slot 2 takes the header font and slot 7 the legend font; the other six share the axes
        // font, which FeedLabels also measures with.
        const HFONT font = index == 2 ? Fonts[kFontHeader] : index == 7 ? Fonts[kFontLegend] : Fonts[kFontAxes];
        ChartSetArrayProp(Control, kChartFonts, index, std::int32_t(std::uintptr_t(font)));
    }
    const std::string title = Chart->Name().substr(0, kMostTitle);
    if (!title.empty())
        ChartSetArrayProp(Control, kChartTitles, 2, TextValue(title));
    FeedChart();
    if (HWnd)
        RedrawWindow(HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
}

void TChartWindow::FeedAxis()
{
    if (!Chart->UnitText.empty())
        ChartSetArrayProp(Control, kChartTitles, 0, TextValue(Chart->UnitText));
    ChartSetAxisValue(Control, 0, Chart->Minimum);
    ChartSetAxisValue(Control, 1, Chart->Maximum);
    ChartSetAxisValue(Control, 2, Chart->Step);
    ChartSetAxisValue(Control, 3, Chart->Factor);
}

bool TChartWindow::FeedValues(int points)
{
    const int shown = Chart->ShownCount();
    const bool single = Chart->Single();
    // A single chart with nothing shown still announces one value, and a zero is sent for it
    // below.
    const int series = single && shown == 0 ? 1 : shown;
    // Both counts travel in one number, 16 bits each, and a single chart swaps them. Three series
    // of 12 points give low 3 and high 12, 0x000C0003; a single chart of four items gives low 1
    // and high 4, 0x00040001.
    const std::uint32_t low = std::uint32_t(single ? points : series) & 0xFFFF;
    const std::uint32_t high = std::uint32_t(single ? series : points) & 0xFFFF;
    ChartSetArrayProp(Control, kChartOpenFeed, 1, std::int32_t(low | (high << 16)));
    ChartSetProp(Control, kChartFeedStarted, 1);
    if (single && shown == 0) {
        ChartSetProp(Control, kChartFeedValue, ChartFloatBits(0));
    } else {
        // The values go point by point, with the shown items in order inside each point. Hidden
        // items are skipped here just as they are left out of the announced count: 12 points of 3
        // shown items make 36 values.
        for (int point = 0; point < points; ++point)
            for (int item = 0; item < Chart->ItemCount(); ++item) {
                if (!Chart->Shown(item))
                    continue;
                double value = 0;
                if (!Chart->Value(point, item, value)) {
                    // The feed is closed on failure too, so the control is not left waiting for
                    // values; FeedChart then stops before labels and legends.
                    ChartSetArrayProp(Control, kChartCloseFeed, 1, 0);
                    return false;
                }
                ChartSetProp(Control, kChartFeedValue, ChartFloatBits(value));
            }
    }
    ChartSetArrayProp(Control, kChartCloseFeed, 1, 0);
    return true;
}

void TChartWindow::FeedLabels()
{
    RECT client{};
    GetClientRect(HWnd, &client);
    // The room for labels is the client width less the low words of three extents of the control:
    // 600 with extents 40, 20 and 40 leaves 500.
    int room = client.right;
    for (int property : {kChartExtent1, kChartExtent2, kChartExtent3}) {
        std::int32_t extent = 0;
        ChartGetProp(Control, property, extent);
        room -= int(std::uint16_t(extent));
    }
    std::vector<std::string> labels;
    for (int point = 0; point < Chart->PointCount(); ++point)
        labels.push_back(Chart->PointLabel(point).substr(0, kMostLabel));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Measured in the axes font, on a memory DC so that the screen's own DC is left alone.
    HGDIOBJ old = SelectObject(dc, Fonts[kFontAxes]);
    const std::string empty;
    // Tries every label, then every second, every third and so on until the given ones fit. With
    // room 300 and 12 labels 60 wide, steps 1 and 2 need 720 and 360, and step 3 needs 240 and is
    // taken. The lower bound of 1 keeps the limit valid when there are no labels.
    for (int every = 1; every <= std::max<int>(1, int(labels.size())); ++every) {
        int left = room;
        bool fits = true;
        for (std::size_t point = 0; point < labels.size(); ++point) {
            const bool given = point % std::size_t(every) == 0;
            // Each try writes the labels while it measures; passed-over points get an empty text,
            // which wipes what an earlier try put there.
            ChartSetArrayProp(Control, kChartPointLabels, int(point), TextValue(given ? labels[point] : empty));
            if (!given)
                continue;
            SIZE size{0, 0};
            GetTextExtentPoint32A(dc, labels[point].c_str(), int(labels[point].size()), &size);
            left -= size.cx;
            if (left <= 0) {
                fits = false;
                break;
            }
        }
        if (fits)
            break;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

void TChartWindow::FeedChart()
{
    FeedAxis();
    if (Chart->Single()) {
        // A single chart has one value per item and no point labels; its names go out in
        // FeedLegends.
        if (!FeedValues(1))
            return;
    } else {
        if (!FeedValues(Chart->PointCount()))
            return;
        FeedLabels();
        const std::uint16_t wordC = Definition->Style.WordC;
        // The value 6 is sent only when more than one item is shown; other values go out
        // regardless.
        if (wordC != 6 || Chart->ShownCount() > 1)
            ChartSetProp(Control, kChartWordC, wordC);
    }
    FeedLegends();
}

void TChartWindow::FeedLegends()
{
    std::vector<std::string> names;
    for (int item = 0; item < Chart->ItemCount(); ++item)
        if (Chart->Shown(item))
            names.push_back(Chart->ItemName(item).substr(0, kMostTitle));
    // In a single chart the items take the place of points, as in the swapped counts of
    // FeedValues, so their names are point legends.
    const int property = Chart->Single() ? kChartPointLegends : kChartSeriesLegends;
    for (std::size_t k = 0; k < names.size(); ++k)
        ChartSetArrayProp(Control, property, int(k), TextValue(names[k]));
    // The present style is read first so that only the legend bit changes. Two or more names
    // switch the legend on; a lone name becomes a title instead.
    std::int32_t style = 0;
    ChartGetProp(Control, kChartStyle, style);
    if (names.size() > 1) {
        style |= kChartStyleLegend;
    } else {
        style &= ~std::int32_t(kChartStyleLegend);
        if (names.size() == 1)
            ChartSetArrayProp(Control, kChartTitles, 3, TextValue(names[0]));
    }
    ChartSetProp(Control, kChartStyle, style);
}

void TChartWindow::SaveStyle()
{
    if (!Control || !InList())
        return;
    TChartStyleBlock &block = Definition->Style;
    bool changed = false;
    std::int32_t style = std::int32_t(block.Style);
    // A value counts only when ChartGetProp returns 1; otherwise the definition keeps its own.
    if (ChartGetProp(Control, kChartStyle, style) == 1 && std::uint32_t(style) != block.Style) {
        block.Style = std::uint32_t(style);
        changed = true;
    }
    // Each entry refers to the word inside the block, so the loop below writes straight into the
    // definition.
    struct TWord {
        int Property;
        std::uint16_t &Word;
    } const words[] = {{kChartWordA, block.WordA}, {kChartWordB, block.WordB}, {kChartWordC, block.WordC},
                       {kChartWordD, block.WordD}};
    for (const TWord &word : words) {
        std::int32_t value = word.Word;
        if (ChartGetProp(Control, word.Property, value) == 1 && std::uint16_t(value) != word.Word) {
            word.Word = std::uint16_t(value);
            changed = true;
        }
    }
    // The list is marked only when some value really differed.
    if (changed)
        ChartDefinitionList->Modified = true;
}

void TChartWindow::OnCommand(TMessage &msg)
{
    // A nonzero LParam means the command came from a control, whose id could coincide with one of
    // the commands below.
    if (msg.LParam != 0) {
        TDocWindow::OnCommand(msg);
        return;
    }
    switch (msg.WParamLo()) {
    case cmChartFontsChanged: Reload(); return;
    case cmChartDataChanged:
    case cmChartRecalculate: Reload(); return;
    case cmPrint:
    case cmPrintNow: {
        TChartPrintout printout(this);
        TPrintJob job;
        job.Print(this, &printout, msg.WParamLo() == cmPrint);
        return;
    }
    case cmPrintPreview: ShowPrintPreview(this, new TChartPrintout(this)); return;
    case cmChartToWord: ExportTo(kChartTargetWord); return;
    case cmChartToExcel: ExportTo(kChartTargetExcel); return;
    case cmChartToCalc: ExportTo(kChartTargetCalc); return;
    case cmChartToWriter: ExportTo(kChartTargetWriter); return;
    default: TDocWindow::OnCommand(msg);
    }
}

bool TChartWindow::CommandEnabled(std::uint16_t command)
{
    switch (command) {
    case cmChartDataChanged:
    case cmChartRecalculate:
    case cmPrint:
    case cmPrintPreview:
    case cmPrintNow: return true;
    case cmChartToWord: return OfficeAvailable("WORD");
    case cmChartToExcel: return OfficeAvailable("EXCEL");
    case cmChartToCalc:
    // One test answers for both Calc and Writer.
    case cmChartToWriter: return OfficeAvailable("OPENOFFICE CALC");
    case cmChartPlainCopy: return false;
    default: return TDocWindow::CommandEnabled(command);
    }
}

bool TChartWindow::ExportTo(std::uint8_t target)
{
    // Brings the definition up to date first, so the exported copy has the look now on the screen.
    SaveStyle();
    auto copy = CopyChartDefinition(*Definition);
    SetChartTarget(*copy, target); // the stored definition keeps its target
    return ExportChartToOffice(*copy, HWnd);
}

void TChartWindow::OnSize(TMessage &msg)
{
    TDocWindow::OnSize(msg);
    // A minimized window offers no useful size, so the control keeps its last one.
    if (msg.WParam != SIZE_MINIMIZED && ControlWindow)
        MoveWindow(ControlWindow, 0, 0, LOWORD(msg.LParam), HIWORD(msg.LParam), TRUE);
}

void TChartWindow::OnDestroy(TMessage &msg)
{
    if (Control)
        ChartDestroy(Control);
    // SaveStyle and PrintPage test Control and OnSize tests ControlWindow, so clearing both keeps
    // later calls away from the destroyed control.
    Control = 0;
    ControlWindow = nullptr;
    TDocWindow::OnDestroy(msg);
}

// Window may be null: the title is then empty and PrintPage draws nothing.
TChartPrintout::TChartPrintout(TChartWindow *window)
    : TPrintout(window, &ProgramPageSetup, window && window->Definition ? window->Definition->Name.c_str() : ""),
      Window(window)
{
}

void TChartPrintout::BeginPageDC(HDC target, SIZE pageSize)
{
    TPrintout::BeginPageDC(target, pageSize);
    // PrintPage switches the DC to MM_TEXT and then needs the page's extent, so it is recorded
    // here, after the base call and before that switch.
    if (target && target != PrinterDC) {
        GetViewportOrgEx(target, &RecordedOrigin);
        // Without a printer the page is not mapped: the whole target is the page.
        if (GetMapMode(target) == MM_ANISOTROPIC)
            GetViewportExtEx(target, &RecordedExtent);
        else
            RecordedExtent = pageSize;
    }
}

void TChartPrintout::PrintPage(HDC dc, int, std::uint32_t, const RECT &)
{
    if (!Window || !Window->Control || !dc)
        return;
    const int saved = SaveDC(dc);
    if (dc == PrinterDC) {
        const SIZE pixels = PageSizePixels(), mm = PageSizeMm();
        RECT margins{0, 0, 0, 0};
        // Margins turn from millimetres into pixels: 20 mm on a page 210 mm and 4960 pixels wide
        // is 472. The size test matters because MulDiv returns -1 for a zero divisor.
        if (PageSetup && mm.cx > 0 && mm.cy > 0) {
            margins = {MulDiv(PageSetup->Left, pixels.cx, mm.cx), MulDiv(PageSetup->Top, pixels.cy, mm.cy),
                       MulDiv(PageSetup->Right, pixels.cx, mm.cx), MulDiv(PageSetup->Bottom, pixels.cy, mm.cy)};
        }
        SetMapMode(dc, MM_TEXT);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        const int width = GetDeviceCaps(dc, HORZRES) - margins.left - margins.right;
        const int height = GetDeviceCaps(dc, VERTRES) - margins.top - margins.bottom;
        // Margins that use up the whole page leave no positive width or height, and nothing is
        // painted.
        if (width > 1 && height > 1)
            ChartPaint(Window->Control, dc, margins.left, margins.top, width, height);
    } else {
        POINT origin{0, 0};
        // Read before the reset below: it places the page within the target, and in MM_TEXT with
        // origin 0 the same numbers serve as pixel coordinates.
        GetViewportOrgEx(dc, &origin);
        SetMapMode(dc, MM_TEXT);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        if (RecordedExtent.cx > 1 && RecordedExtent.cy > 1)
            ChartPaint(Window->Control, dc, origin.x, origin.y, RecordedExtent.cx, RecordedExtent.cy);
    }
    // Undoes the mapping mode and origin set above for whatever is drawn on this DC next.
    RestoreDC(dc, saved);
}

TWindowBase *OpenChart(const std::shared_ptr<TChartDefinition> &definition)
{
    if (!definition)
        return nullptr;
    // Any target but the window goes to an office program. Null then means only that no window was
    // made, and the export's own result is not passed on.
    if (definition->Style.Target != kChartTargetWindow) {
        ExportChartToOffice(*definition);
        return nullptr;
    }
    return OpenChartWindow(definition);
}

TWindowBase *OpenChartWindow(const std::shared_ptr<TChartDefinition> &definition)
{
    TWindowBase *client = TableWindowMdiClient();
    if (!definition || !client || !client->HWnd)
        return nullptr;
    for (HWND child = GetWindow(client->HWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        auto *window = dynamic_cast<TChartWindow *>(WindowObjectFromHandle(child));
        // Compared by pointer, not by name, so two definitions with the same name each get a
        // window.
        if (window && window->Definition == definition) {
            if (IsIconic(child))
                ShowWindow(child, SW_RESTORE);
            SendMessageA(client->HWnd, WM_MDIACTIVATE, WPARAM(child), 0);
            return window;
        }
    }
    auto *window = new (std::nothrow) TChartWindow(client, definition);
    return window ? OpenWindow(window) : nullptr;
}

// A borrowed pointer, null while there is no list; ChartDefinitionList keeps the ownership.
TChartDefinitionList *ChartList() { return ChartDefinitionList.get(); }

std::shared_ptr<TChartDefinition> FindChartByLinkName(std::string_view name)
{
    if (!ChartDefinitionList)
        return nullptr;
    // Both names are trimmed and upper-cased, so " sales " finds "Sales". When several match, the
    // first in list order wins.
    const ShortStr wanted = UpperShort(TrimShort(ShortStr(name)));
    for (const auto &definition : ChartDefinitionList->Entries())
        if (UpperShort(TrimShort(ShortStr(definition->Name))) == wanted)
            return definition;
    return nullptr;
}
