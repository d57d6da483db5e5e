// Chart element: its chart object, stored and as XML.
#include "blanks/elements/chart_element.h"

#include "blanks/model/blank_texts.h"
#include "blanks/model/blank_xml_cursor.h"
#include "core/res_text.h"
#include "core/stream_base.h"

// Holds the chart object shown in a block of cells and carries its settings between the binary
// form, XML and other chart elements. The element owns the object through a smart pointer that
// releases it with DisposeObject, and loading, storing and copying check that pointer before using
// it. Titles and numeric settings live in the chart object, while the declaration scope lives in
// two bits of the element's Flags. The free functions at the end find the chart behind a general
// element pointer, and TypeName builds its text through them.
void TChartObjectDisposer::operator()(TChartVariable* chart) const { DisposeObject(chart); }

TChartElement::TChartElement(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height)
    : TBlankElement(owner, x, y, width, height), Chart(CreateChartVariable(""))
{
    Kind = kKindChart;
}

int TChartElement::Declaration() const
{
    // Common is tested first and wins when both bits are set, so flag bits of 0x03 give 2.
    if ((Flags & kFlagCommon) != 0)
        return 2;
    return (Flags & kFlagLocal) != 0 ? 1 : 0;
}

void TChartElement::SetDeclaration(int declaration)
{
    // Both bits are cleared first, so at most one is set afterwards. A value other than 1 or 2
    // leaves the default scope.
    Flags &= std::uint8_t(~(kFlagLocal | kFlagCommon));
    if (declaration == 1)
        Flags |= kFlagLocal;
    else if (declaration == 2)
        Flags |= kFlagCommon;
}

// Without a chart object this fails at once and reads nothing from the stream.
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
    // The default scope is written by leaving the attribute out, which LoadXml reads back as 0.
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
    // A missing attribute means the default scope, while an unknown word keeps the scope the
    // element already has.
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
                // The cursor is inside the headers child at this point, so it is brought out
                // before the failure is reported.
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
        // A failed read ends the whole load. An absent child counts as success and leaves the
        // chart's value alone, so the chain below goes on to the next number.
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
    // With no chart on either side, or a source of another kind, only the base class part has been
    // copied.
    if (other == nullptr || !other->Chart || !Chart)
        return;
    std::string name;
    // The variable name goes over here, ahead of CopyChart, whose own steps are the titles, the
    // decimals and the chart's Assign.
    ChartVarName(*other->Chart, name);
    SetChartVarName(*Chart, name);
    // The source element is const, but its smart pointer still gives a non-const chart, which
    // CopyChart needs for its source parameter.
    CopyChart(*Chart, *other->Chart);
}

void CopyChart(TChartVariable& target, TChartVariable& source)
{
    for (int index = 0; index < 4; ++index)
        SetChartTitle(target, ChartTitle(source, index), index);
    SetChartDecimals(target, ChartDecimals(source));
    target.Assign(&source);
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
    // The cast gives null both for a null element and for one of another kind, so one test covers
    // both. The chart returned still belongs to the element and must not be released by the caller
    // or used after the element is gone.
    const auto* chart = dynamic_cast<const TChartElement*>(element);
    return chart != nullptr ? chart->Chart.get() : nullptr;
}

std::string ChartElementVariable(const TBlankElement* element)
{
    std::string name;
    // Without a chart the name stays empty, so callers need no null check of their own.
    if (const TChartVariable* chart = ChartElementChart(element))
        ChartVarName(*chart, name);
    return name;
}
