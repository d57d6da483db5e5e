// Chart element: stored settings.
#include "blanks/elements/chart_element.h"

#include "blanks/model/blank_texts.h"
#include "blanks/model/blank_xml_cursor.h"
#include "core/res_text.h"
#include "core/stream_base.h"

namespace {

bool ReadText(TBaseStream& stream, std::string& text)
{
    ShortStr buffer;
    if (!stream.ReadShort(buffer, ShortStr::MaxLength))
        return false;
    text.assign(buffer.View());
    return true;
}

}  // namespace

bool TChartSettings::Load(TBaseStream& stream)
{
    if (!ReadText(stream, Variable) || !ReadText(stream, MainTitle) || !ReadText(stream, BottomTitle) ||
        !ReadText(stream, LeftTitle) || !ReadText(stream, RightTitle))
        return false;
    Gallery = stream.ReadWord();
    Style = stream.ReadDWord();
    ReservedStyle = stream.ReadDWord();
    Decimals = stream.ReadInt16();
    ScaleBits = static_cast<std::uint64_t>(stream.ReadInt64());
    PointType = stream.ReadInt16();
    Grid = stream.ReadWord();
    return stream.Status == StreamOk;
}

bool TChartSettings::Store(TBaseStream& stream) const
{
    for (const std::string* text : {&Variable, &MainTitle, &BottomTitle, &LeftTitle, &RightTitle})
        stream.WriteShort(ShortStr(*text));
    stream.WriteWord(Gallery);
    stream.WriteDWord(Style);
    stream.WriteDWord(ReservedStyle);
    stream.WriteInt16(Decimals);
    stream.WriteInt64(static_cast<std::int64_t>(ScaleBits));
    stream.WriteInt16(PointType);
    stream.WriteWord(Grid);
    return stream.Status == StreamOk;
}

TChartElement::TChartElement(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width,
                             std::int32_t height)
    : TBlankElement(owner, x, y, width, height)
{
    Kind = kKindChart;
}

int TChartElement::Declaration() const
{
    if ((Flags & kFlagCommon) != 0)
        return 2;
    return (Flags & kFlagLocal) != 0 ? 1 : 0;
}

bool TChartElement::StoreXml(TBlankXmlCursor& cursor)
{
    if (!cursor.SetAttr("type", "chart") || !cursor.SetAttr("variable", Chart.Variable))
        return false;
    const int declaration = Declaration();
    if (declaration != 0 && !cursor.SetAttr("decl", declaration == 1 ? "local" : "common"))
        return false;
    if (!TBlankElement::StoreXml(cursor) || !XmlPutTextChild(cursor, "title", Chart.MainTitle))
        return false;
    if (!(cursor.BeginElement("headers") && XmlPutTextChild(cursor, "bottom", Chart.BottomTitle) &&
          XmlPutTextChild(cursor, "left", Chart.LeftTitle) && XmlPutTextChild(cursor, "right", Chart.RightTitle) &&
          cursor.EndElement()))
        return false;
    return XmlPutIntChild(cursor, "gallery", Chart.Gallery) &&
           XmlPutIntChild(cursor, "point_type", Chart.PointType) &&
           XmlPutIntChild(cursor, "chart_type", std::int32_t(Chart.Style)) && XmlPutIntChild(cursor, "grid", Chart.Grid);
}

void TChartElement::Assign(const TBlankElement& source)
{
    TBlankElement::Assign(source);
    if (const auto* other = dynamic_cast<const TChartElement*>(&source))
        Chart = other->Chart;
}

ShortStr TChartElement::TypeName() const
{
    ShortStr text = LoadResString(kTextChart);
    text += " " + Chart.Variable;
    return text;
}

bool ElementIsChart(const TBlankElement* element)
{
    return element != nullptr && element->Kind == kKindChart;
}
