// Chart element: its chart object, stored and as XML.
#include "blanks/elements/chart_element.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "blanks/dialogs/chart_dialogs.h"
#include "blanks/model/blank_texts.h"
#include "blanks/model/blank_xml_cursor.h"
#include "blanks/model/cell_metrics.h"
#include "core/res_text.h"
#include "core/stream_base.h"

void TChartObjectDisposer::operator()(TChartVariable* chart) const { DisposeObject(chart); }

TChartElement::TChartElement(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height)
    : TBlankElement(owner, x, y, width, height), Chart(CreateChartVariable(""))
{
    Kind = kKindChart;
}

int TChartElement::Declaration() const
{
    if ((Flags & kFlagCommon) != 0)
        return 2;
    return (Flags & kFlagLocal) != 0 ? 1 : 0;
}

void TChartElement::SetDeclaration(int declaration)
{
    Flags &= std::uint8_t(~(kFlagLocal | kFlagCommon));
    if (declaration == 1)
        Flags |= kFlagLocal;
    else if (declaration == 2)
        Flags |= kFlagCommon;
}

bool TChartElement::LoadOwnData(TBaseStream& stream) { return Chart && LoadChart(*Chart, stream); }

bool TChartElement::StoreOwnData(TBaseStream& stream) { return Chart && StoreChart(*Chart, stream); }

bool TChartElement::StoreXml(TBlankXmlCursor& cursor)
{
    if (!Chart)
        return false;
    TChartVariable& chart = *Chart;
    if (!cursor.SetAttr("type", "chart") || !cursor.SetAttr("variable", chart.NameView()))
        return false;
    const int declaration = Declaration();
    if (declaration != 0 && !cursor.SetAttr("decl", declaration == 1 ? "local" : "common"))
        return false;
    if (!TBlankElement::StoreXml(cursor) || !XmlPutTextChild(cursor, "title", ChartTitle(chart, kChartTitleMain)))
        return false;
    if (!(cursor.BeginElement("headers") && XmlPutTextChild(cursor, "bottom", ChartTitle(chart, kChartTitleBottom)) &&
          XmlPutTextChild(cursor, "left", ChartTitle(chart, kChartTitleLeft)) &&
          XmlPutTextChild(cursor, "right", ChartTitle(chart, kChartTitleRight)) && cursor.EndElement()))
        return false;
    return XmlPutIntChild(cursor, "gallery", chart.Gallery) && XmlPutIntChild(cursor, "point_type", chart.PointType) &&
           XmlPutIntChild(cursor, "chart_type", std::int32_t(chart.Style)) && XmlPutIntChild(cursor, "grid", chart.Grid);
}

bool TChartElement::LoadXml(TBlankXmlCursor& cursor)
{
    if (!Chart)
        return false;
    TChartVariable& chart = *Chart;
    std::string text;
    if (cursor.GetAttr("variable", text))
        SetChartVarName(chart, text);
    SetDeclaration(!cursor.GetAttr("decl", text) ? 0 : text == "local" ? 1 : text == "common" ? 2 : Declaration());
    if (!TBlankElement::LoadXml(cursor))
        return false;
    std::string title;
    bool found = false;
    if (!XmlReadTextChild(cursor, "title", title, &found))
        return false;
    if (found)
        SetChartTitle(chart, title, kChartTitleMain);
    if (cursor.FindChild("headers")) {
        const struct {
            const char* Name;
            int Index;
        } headers[] = {{"bottom", kChartTitleBottom}, {"left", kChartTitleLeft}, {"right", kChartTitleRight}};
        for (const auto& header : headers) {
            title.clear();
            if (!XmlReadTextChild(cursor, header.Name, title, &found)) {
                cursor.EndElement();
                return false;
            }
            if (found)
                SetChartTitle(chart, title, header.Index);
        }
        if (!cursor.EndElement())
            return false;
    }
    // Each number when its child is there.
    auto number = [&cursor](const char* name, auto take) {
        bool there = false;
        std::int32_t value = 0;
        if (!XmlReadIntChild(cursor, name, there, value))
            return false;
        if (there)
            take(value);
        return true;
    };
    return number("gallery", [&chart](std::int32_t v) { chart.Gallery = std::uint16_t(v); }) &&
           number("point_type", [&chart](std::int32_t v) { SetChartPointType(chart, v); }) &&
           number("chart_type", [&chart](std::int32_t v) { chart.Style = std::uint32_t(v); }) &&
           number("grid", [&chart](std::int32_t v) { chart.Grid = std::uint16_t(v); });
}

void TChartElement::Assign(const TBlankElement& source)
{
    TBlankElement::Assign(source);
    const auto* other = dynamic_cast<const TChartElement*>(&source);
    if (other == nullptr || !other->Chart || !Chart)
        return;
    std::string name;
    ChartVarName(*other->Chart, name);
    SetChartVarName(*Chart, name);
    CopyChartContents(*Chart, *other->Chart);
}

namespace {

void PutRecordText(char (&field)[256], std::string_view text)
{
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    field[0] = static_cast<char>(length);
    text.copy(field + 1, length);
}

std::string RecordText(const char (&field)[256]) { return std::string(field + 1, std::uint8_t(field[0])); }

void Outline(HDC dc, const RECT& r)
{
    const POINT corners[] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom},
                             {r.left, r.top}};
    Polyline(dc, corners, 5);
}

}  // namespace

bool TChartElement::EditProperties(TWindowBase* parent, TElementBounds& repaint)
{
    if (!Chart)
        return false;
    TChartVariable& chart = *Chart;
    TChartParamsRecord record;
    PutRecordText(record.Variable, ChartElementVariable(this));
    record.Declare = std::uint16_t(Declaration());
    PutRecordText(record.Title, ChartTitle(chart, kChartTitleMain));
    record.Gallery = std::uint16_t(chart.Gallery - 1);
    record.PointType = chart.PointType;
    record.Decimals = ChartDecimals(chart);
    for (int box = 0; box < kChartStyleBoxes; ++box)
        if (ChartHasStyle(chart, ChartStyleBitOfBox(box)))
            record.Styles |= std::uint16_t(1u << box);
    bool vertical = false, horizontal = false;
    ChartGridFlags(chart, vertical, horizontal);
    record.Grid = std::uint16_t((vertical ? 1 : 0) | (horizontal ? 2 : 0));
    PutRecordText(record.Bottom, ChartTitle(chart, kChartTitleBottom));
    PutRecordText(record.Left, ChartTitle(chart, kChartTitleLeft));
    PutRecordText(record.Right, ChartTitle(chart, kChartTitleRight));
    if (!RunChartParamsDialog(parent, record))
        return false;
    SetChartVarName(chart, RecordText(record.Variable));
    SetDeclaration(record.Declare <= 2 ? record.Declare : Declaration());
    SetChartTitle(chart, RecordText(record.Title), kChartTitleMain);
    SetChartTitle(chart, RecordText(record.Bottom), kChartTitleBottom);
    SetChartTitle(chart, RecordText(record.Left), kChartTitleLeft);
    SetChartTitle(chart, RecordText(record.Right), kChartTitleRight);
    SetChartGallery(chart, record.Gallery + 1);
    SetChartPointType(chart, record.PointType);
    for (int box = 0; box < kChartStyleBoxes; ++box)
        SetChartStyle(chart, ChartStyleBitOfBox(box), (record.Styles >> box) & 1);
    SetChartGridFlags(chart, (record.Grid & 1) != 0, (record.Grid & 2) != 0);
    SetChartDecimals(chart, record.Decimals);
    if (Owner != nullptr)
        Owner->SetModified(true);
    repaint = Bounds();
    return true;
}

void TChartElement::DrawPlaceholder(HDC dc, const TCellMetrics& metrics)
{
    if (Owner == nullptr || dc == nullptr)
        return;
    const int a = metrics.LineHeight();
    const int c = a - (a + 1) / 2 + 1;
    const POINT at = metrics.CellToPixels(X, Y);
    const SIZE extent = metrics.CellsToPixels(Width, Height);
    const RECT r{at.x, at.y - c, at.x + extent.cx - 1, at.y + extent.cy + c};
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    HGDIOBJ previous = SelectObject(dc, pen);
    Outline(dc, r);
    Outline(dc, RECT{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2});
    SelectObject(dc, previous);
    DeleteObject(pen);
    auto icon = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), "CHART", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    if (icon == nullptr)
        return;
    // The icon stays inside the inner frame; the caller's clipping comes
    // back afterwards.
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    const bool hadClip = saved != nullptr && GetClipRgn(dc, saved) == 1;
    POINT device[2] = {{r.left + 4, r.top + 4}, {r.right - 4, r.bottom - 4}};
    LPtoDP(dc, device, 2);
    if (HRGN clip = CreateRectRgn(device[0].x, device[0].y, device[1].x, device[1].y)) {
        ExtSelectClipRgn(dc, clip, hadClip ? RGN_AND : RGN_COPY);
        DeleteObject(clip);
    }
    DrawIcon(dc, r.left + 8, r.top + 8, icon);
    DestroyIcon(icon);
    SelectClipRgn(dc, hadClip ? saved : nullptr);
    if (saved != nullptr)
        DeleteObject(saved);
}

ShortStr TChartElement::TypeName() const
{
    ShortStr text = LoadResString(kTextChart);
    text += " " + ChartElementVariable(this);
    return text;
}

bool ElementIsChart(const TBlankElement* element)
{
    return element != nullptr && element->Kind == kKindChart;
}

TChartVariable* ChartElementChart(const TBlankElement* element)
{
    const auto* chart = dynamic_cast<const TChartElement*>(element);
    return chart != nullptr ? chart->Chart.get() : nullptr;
}

std::string ChartElementVariable(const TBlankElement* element)
{
    std::string name;
    if (const TChartVariable* chart = ChartElementChart(element))
        ChartVarName(*chart, name);
    return name;
}
