// TableHeader_impl_: built from a TableHeaderRecord or a "top_header" /
// "bottom_header" element, written back into such an element.
#include "sheet/tasks/table_header.h"

#include "sheet/tasks/text_convert.h"
#include "sheet/tasks/xml_vocab.h"

namespace tblx {
namespace {

// Carries a table header between records and XML through one immutable object. The factories fill
// a HeaderFields and move it into TableHeader_impl_, which has no setters. The font travels as an
// index in both stored forms: the factories turn it into a pointer through the shared resources,
// and WriteXml asks the resources for the index again, so it needs resources that know that font.
// The header does not free the font, which must outlive it.
struct HeaderFields {
  std::wstring text;
  CellFormat format;
  IFont* font = nullptr;
  double height = 0;
  int heightMode = 0;
  double indent = 0;
};

class TableHeader_impl_ : public ITableHeader {
 public:
  explicit TableHeader_impl_(HeaderFields f) : f_(std::move(f)) {}
  const std::wstring& Text() const override { return f_.text; }
  // Points into this object, so the result is valid only while the header lives.
  const CellFormat* Format() const override { return &f_.format; }
  IFont* Font() const override { return f_.font; }
  double Height() const override { return f_.height; }
  int HeightMode() const override { return f_.heightMode; }
  double Indent() const override { return f_.indent; }

  // The names used here pair with those MakeTableHeaderXml reads, so a rename must be made in
  // both.
  void WriteXml(const ISharedResources& resources, pugi::xml_node element) const override {
    XmlAppendTextElement(element, "text", f_.text);
    XmlWriteColor(element, "text_color", f_.format.textColor);
    XmlWriteColor(element, "back_color", f_.format.backColor);
    XmlWriteHorzAlignment(element, f_.format.horzAlignment);
    XmlWriteVertAlignment(element, f_.format.vertAlignment);
    // Bit 0 of flags means no wrapping, so the attribute is its inverse: flags 0 writes true,
    // flags 1 writes false.
    XmlAppendAttrBool(element, "text_wrap", (f_.format.flags & 1) == 0);
    XmlAppendIntElement(element, "font", f_.font ? resources.IndexOfFont(f_.font) : -1);
    XmlAppendAttrDouble(element, "height", f_.height);
    XmlWriteHeightMode(element, f_.heightMode);
    XmlAppendAttrDouble(element, "indent", f_.indent);
  }

 private:
  HeaderFields f_;
};

// One body serves both record forms, because the WideFromRecordText overload follows the character
// type of r.text. Numbers are taken over without range checks.
template <typename C>
std::unique_ptr<ITableHeader> MakeFromRecord(const ISharedResources& resources, const TableHeaderRecordT<C>& r) {
  HeaderFields f;
  f.text = WideFromRecordText(r.text);
  f.format.textColor = r.textColor;
  f.format.backColor = r.backColor;
  f.format.horzAlignment = r.horzAlignment;
  f.format.vertAlignment = r.vertAlignment;
  f.format.angle = 0;
  f.format.flags = r.flags;
  f.font = resources.Font(r.fontIndex);
  f.height = r.height;
  f.heightMode = r.heightMode;
  f.indent = r.indent;
  return std::make_unique<TableHeader_impl_>(std::move(f));
}

}  // namespace

std::unique_ptr<ITableHeader> MakeTableHeaderA(const ISharedResources& resources, const TableHeaderRecordA& record) {
  return MakeFromRecord(resources, record);
}

std::unique_ptr<ITableHeader> MakeTableHeaderW(const ISharedResources& resources, const TableHeaderRecordW& record) {
  return MakeFromRecord(resources, record);
}

std::unique_ptr<ITableHeader> MakeTableHeaderXml(const ISharedResources& resources, pugi::xml_node element) {
  HeaderFields f;
  f.text = XmlRequiredNodeText(element, "text");
  f.format.textColor = XmlReadColor(element, "text_color");
  f.format.backColor = XmlReadColor(element, "back_color");
  f.format.horzAlignment = XmlReadHorzAlignment(element);
  f.format.vertAlignment = XmlReadVertAlignment(element);
  // Reverses WriteXml: true clears bit 0, false sets it. Other flag bits from a record do not
  // survive a trip through XML.
  f.format.flags = XmlRequiredBoolAttr(element, "text_wrap") ? 0 : 1;
  f.font = resources.Font(XmlRequiredIntText(element, "font"));
  f.height = XmlRequiredDoubleAttr(element, "height");
  f.heightMode = HeightModeFromWord(XmlRequiredStringAttr(element, "height_mode"));
  f.indent = XmlRequiredDoubleAttr(element, "indent");
  return std::make_unique<TableHeader_impl_>(std::move(f));
}

}  // namespace tblx
