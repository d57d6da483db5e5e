// Cell_impl_, Font_impl_, Border_impl_ and Pagebreak_impl_: built from
// records or task XML, written back as XML.
#include "sheet/tasks/cell_parts.h"

#include "sheet/tasks/text_convert.h"
#include "sheet/tasks/xml_vocab.h"

namespace tblx {
namespace {

// A negative height is a character height in the Windows manner; 0.8 of it
// is the cell height the exporters expect.
double NormalizedFontHeight(double height) { return height < 0 ? height * -0.8 : height; }

// The font does not change once built: the constructor fixes every value, and the uint8_t style
// fields keep the exact value passed in until WriteXml reduces them to yes or no.
class Font_impl_ : public IFont {
 public:
  // The height goes through NormalizedFontHeight here, so the record path and the XML path both
  // get it: -10 is stored as 8.0, while 12 stays 12. A height written out is already non-negative,
  // so reading it back does not scale it a second time.
  Font_impl_(std::wstring faceName, double height, uint8_t bold, uint8_t italic, uint8_t underline,
             uint8_t strikeout, int charset)
      : faceName_(std::move(faceName)),
        height_(NormalizedFontHeight(height)),
        bold_(bold),
        italic_(italic),
        underline_(underline),
        strikeout_(strikeout),
        charset_(charset) {}

  const std::wstring& FaceName() const override { return faceName_; }
  double Height() const override { return height_; }
  uint8_t Bold() const override { return bold_; }
  uint8_t Italic() const override { return italic_; }
  uint8_t Underline() const override { return underline_; }
  uint8_t Strikeout() const override { return strikeout_; }
  int Charset() const override { return charset_; }

  // MakeFontXml requires these same attribute names except "num", so a rename has to be made in
  // both places. A style value of 2 is written as true and comes back as 1.
  void WriteXml(int number, pugi::xml_node parent) const override {
    pugi::xml_node font = parent.append_child("font");
    XmlAppendAttrInt(font, "num", number);
    XmlAppendAttrText(font, "facename", faceName_);
    XmlAppendAttrDouble(font, "height", height_);
    XmlAppendAttrBool(font, "bold", bold_ != 0);
    XmlAppendAttrBool(font, "italic", italic_ != 0);
    XmlAppendAttrBool(font, "underline", underline_ != 0);
    XmlAppendAttrBool(font, "strikeout", strikeout_ != 0);
    XmlAppendAttrInt(font, "charset", charset_);
  }

 private:
  std::wstring faceName_;
  double height_;
  uint8_t bold_, italic_, underline_, strikeout_;
  int charset_;
};

class Border_impl_ : public IBorder {
 public:
  Border_impl_(int style, int width, uint32_t color) : style_(style), width_(width), color_(color) {}
  int Style() const override { return style_; }
  int Width() const override { return width_; }
  uint32_t Color() const override { return color_; }

  // Style and width go out together through XmlWriteLine, and MakeBorderXml takes them back
  // through XmlReadLine. The colour is matched by the name "color" on both sides.
  void WriteXml(int number, pugi::xml_node parent) const override {
    pugi::xml_node border = parent.append_child("border");
    XmlAppendAttrInt(border, "num", number);
    XmlWriteLine(border, style_, width_);
    XmlWriteColor(border, "color", color_);
  }

 private:
  int style_, width_;
  uint32_t color_;
};

class Pagebreak_impl_ : public IPagebreak {
 public:
  Pagebreak_impl_(int position, double offset) : position_(position), offset_(offset) {}
  int Position() const override { return position_; }
  double Offset() const override { return offset_; }

  // The object does not know which kind of break it is. The caller supplies both the type word and
  // the attribute name under which the position is stored, and the two have to agree.
  void WriteXml(const wchar_t* typeWord, const char* indexName, pugi::xml_node parent) const override {
    pugi::xml_node element = parent.append_child("pagebreak");
    XmlAppendAttrText(element, "type", typeWord);
    XmlAppendAttrInt(element, indexName, position_);
    XmlAppendAttrDouble(element, "offset", offset_);
  }

 private:
  int position_;
  double offset_;
};

// The cell owns its text and format, but font_ and borders_ are plain pointers, so the pools must
// outlive it. WriteXml turns those pointers back into indices and therefore needs the same pools
// the cell was built from.
class Cell_impl_ : public ICell {
 public:
  // The array parameter is really a pointer, so the compiler does not check its length: the caller
  // must pass four entries, null where a side has no border. The merge fields keep their defaults,
  // which describe an unmerged cell.
  Cell_impl_(std::wstring text, int typeHint, const CellFormat& format, IFont* font, IBorder* const borders[4])
      : text_(std::move(text)), typeHint_(typeHint), format_(format), font_(font) {
    for (int i = 0; i < 4; ++i) borders_[i] = borders[i];
  }

  const std::wstring& Text() const override { return text_; }
  int TypeHint() const override { return typeHint_; }
  const CellFormat* Format() const override { return &format_; }
  IFont* Font() const override { return font_; }
  // A side outside 0 to 3 gives null, the same answer as a side without a border.
  IBorder* Border(int side) const override { return side >= 0 && side < 4 ? borders_[side] : nullptr; }
  bool IsUnionOrigin() const override { return unionOrigin_; }
  // Either pointer may be null if that size is not wanted. The sizes are stored even when the
  // result is false, so the return value has to be checked first; a cell that was never merged
  // gives 0 by 0 and false.
  bool GetUnion(int* width, int* height) const override {
    if (width) *width = unionWidth_;
    if (height) *height = unionHeight_;
    return unionOrigin_;
  }
  bool IsUnited() const override { return united_; }
  // This is for cells that take part in a merge: united_ becomes the opposite of origin, so a call
  // with origin false marks the cell as covered by another one. It cannot put a cell back into the
  // unmerged state, where both flags are false.
  void SetUnion(bool origin, int width, int height) override {
    unionOrigin_ = origin;
    united_ = !origin;
    unionWidth_ = width;
    unionHeight_ = height;
  }
  void WriteXml(const ISharedResources& resources, int column, pugi::xml_node parent) const override;

  // Reading from XML sets the merge fields as they stand in the file.
  void SetUnionFields(bool origin, int width, int height, bool united) {
    // Origin and united are set independently here, whereas SetUnion derives one from the other.
    // Both can be false, which is the normal case for an unmerged cell.
    unionOrigin_ = origin;
    unionWidth_ = width;
    unionHeight_ = height;
    united_ = united;
  }

 private:
  std::wstring text_;
  int typeHint_;
  CellFormat format_;
  IFont* font_;
  IBorder* borders_[4];
  bool unionOrigin_ = false;
  int unionWidth_ = 0;
  int unionHeight_ = 0;
  bool united_ = false;
};

// The position in this array is the side number used by borders_, by WriteXml and by MakeCellXml.
// MakeCellFromRecord lists the record's borders in the same order, so a reordering must be done in
// all of them.
const char* const kSideNames[4] = {"left", "top", "right", "bottom"};

// The elements and attributes written here are the ones MakeCellXml reads, except "column", which
// it leaves to its caller. Optional parts are left out when empty and read back as null or
// unmerged.
void Cell_impl_::WriteXml(const ISharedResources& resources, int column, pugi::xml_node parent) const {
  pugi::xml_node cell = parent.append_child("cell");
  XmlAppendAttrInt(cell, "column", column);
  XmlAppendTextElement(cell, "text", text_);
  XmlWriteTypeHint(cell, typeHint_);
  XmlWriteColor(cell, "text_color", format_.textColor);
  XmlWriteColor(cell, "back_color", format_.backColor);
  XmlWriteHorzAlignment(cell, format_.horzAlignment);
  XmlWriteVertAlignment(cell, format_.vertAlignment);
  XmlAppendIntElement(cell, "angle", format_.angle);
  // The attribute is the inverse of bit 0: flags 0 gives true and flags 1 gives false. Other bits
  // do not survive the round trip, so flags 5 is written as false and read back as 1.
  XmlAppendAttrBool(cell, "text_wrap", (format_.flags & 1) == 0);
  // The pool index stands in for the pointer. A cell without a font writes -1, which the pool's
  // Font turns back into null because it is out of range.
  XmlAppendIntElement(cell, "font", font_ ? resources.IndexOfFont(font_) : -1);
  // The element appears only if some side has a border, and then only with the sides that are set.
  // The reader treats a missing element and a missing side alike.
  if (borders_[0] || borders_[1] || borders_[2] || borders_[3]) {
    pugi::xml_node borders = cell.append_child("borders");
    for (int side = 0; side < 4; ++side)
      if (borders_[side]) XmlAppendAttrInt(borders, kSideNames[side], resources.IndexOfBorder(borders_[side]));
  }
  // This is written for unmerged cells too, because MakeCellXml requires the attribute.
  XmlAppendAttrBool(cell, "united", united_);
  // The presence of this element is itself the origin flag when the cell is read back. The sizes
  // held by a covered cell are not written, so they return as 0.
  if (unionOrigin_) {
    pugi::xml_node merge = cell.append_child("union");
    XmlAppendAttrInt(merge, "width", unionWidth_);
    XmlAppendAttrInt(merge, "height", unionHeight_);
  }
}

// One body serves both record forms, since only the text differs in character type and
// WideFromRecordText makes it wide. The merge state is not taken from the record: the cell starts
// unmerged until SetUnion is called.
template <typename C>
std::unique_ptr<ICell> MakeCellFromRecord(const ISharedResources& resources, const CellRecordT<C>& record) {
  CellFormat format;
  format.textColor = record.textColor;
  format.backColor = record.backColor;
  format.horzAlignment = record.horzAlignment;
  format.vertAlignment = record.vertAlignment;
  format.angle = record.angle;
  format.flags = record.flags;
  // Indices become pointers at this moment, so the pools must be filled before any cell is made.
  IBorder* const borders[4] = {resources.Border(record.leftBorder), resources.Border(record.topBorder),
                               resources.Border(record.rightBorder), resources.Border(record.bottomBorder)};
  return std::make_unique<Cell_impl_>(WideFromRecordText(record.text), record.typeHint, format,
                                      resources.Font(record.fontIndex), borders);
}

template <typename C>
std::unique_ptr<IFont> MakeFontFromRecord(const FontRecordT<C>& record) {
  return std::make_unique<Font_impl_>(WideFromRecordText(record.faceName), record.height, record.bold,
                                      record.italic, record.underline, record.strikeout, record.charset);
}

}  // namespace

std::unique_ptr<ICell> MakeCellA(const ISharedResources& resources, const CellRecordA& record) {
  return MakeCellFromRecord(resources, record);
}

std::unique_ptr<ICell> MakeCellW(const ISharedResources& resources, const CellRecordW& record) {
  return MakeCellFromRecord(resources, record);
}

// Font and border indices are looked up during the read, so the pools have to be loaded from the
// XML before the cells. Only "borders" and "union" are treated as optional here.
std::unique_ptr<ICell> MakeCellXml(const ISharedResources& resources, pugi::xml_node element) {
  std::wstring text = XmlRequiredNodeText(element, "text");
  int typeHint = XmlReadTypeHint(element);
  CellFormat format;
  format.textColor = XmlReadColor(element, "text_color");
  format.backColor = XmlReadColor(element, "back_color");
  format.horzAlignment = XmlReadHorzAlignment(element);
  format.vertAlignment = XmlReadVertAlignment(element);
  format.angle = XmlRequiredIntText(element, "angle");
  // Reverses the inversion in WriteXml: wrapped text gives flags 0, unwrapped text gives 1.
  format.flags = XmlRequiredBoolAttr(element, "text_wrap") ? 0 : 1;
  IFont* font = resources.Font(XmlRequiredIntText(element, "font"));
  // All sides start as null, so those not named in the XML stay without a border.
  IBorder* borders[4] = {};
  if (pugi::xml_node list = element.child("borders")) {
    for (int side = 0; side < 4; ++side)
      if (pugi::xml_attribute index = list.attribute(kSideNames[side]))
        borders[side] = resources.Border(index.as_int());
  }
  bool united = XmlRequiredBoolAttr(element, "united");
  bool origin = false;
  int width = 0, height = 0;
  if (pugi::xml_node merge = element.child("union")) {
    origin = true;
    width = XmlRequiredIntAttr(merge, "width");
    height = XmlRequiredIntAttr(merge, "height");
  }
  // The concrete type is kept until the return because SetUnionFields is not part of ICell.
  // SetUnion would not do here: for an unmerged cell it would set united_ to true and turn it into
  // a covered one.
  auto cell = std::make_unique<Cell_impl_>(std::move(text), typeHint, format, font, borders);
  cell->SetUnionFields(origin, width, height, united);
  return cell;
}

std::unique_ptr<IFont> MakeFontA(const FontRecordA& record) { return MakeFontFromRecord(record); }
std::unique_ptr<IFont> MakeFontW(const FontRecordW& record) { return MakeFontFromRecord(record); }

// The four booleans become 0 or 1 in the font's uint8_t fields. A negative height in the XML is
// normalised by the constructor just as one from a record is.
std::unique_ptr<IFont> MakeFontXml(pugi::xml_node element) {
  std::wstring faceName = XmlRequiredStringAttr(element, "facename");
  double height = XmlRequiredDoubleAttr(element, "height");
  bool bold = XmlRequiredBoolAttr(element, "bold");
  bool italic = XmlRequiredBoolAttr(element, "italic");
  bool underline = XmlRequiredBoolAttr(element, "underline");
  bool strikeout = XmlRequiredBoolAttr(element, "strikeout");
  int charset = XmlRequiredIntAttr(element, "charset");
  return std::make_unique<Font_impl_>(std::move(faceName), height, bold, italic, underline, strikeout, charset);
}

std::unique_ptr<IBorder> MakeBorder(const BorderRecord& record) {
  return std::make_unique<Border_impl_>(record.style, record.width, record.color);
}

std::unique_ptr<IBorder> MakeBorderXml(pugi::xml_node element) {
  int style = 0, width = 0;
  XmlReadLine(element, style, width);
  uint32_t color = XmlReadColor(element, "color");
  return std::make_unique<Border_impl_>(style, width, color);
}

std::unique_ptr<IPagebreak> MakePagebreakFromRecord(const PagebreakRecord& record) {
  return std::make_unique<Pagebreak_impl_>(record.position, record.offset);
}

// The parameters come in the opposite order to those of the constructor. Since int and double
// convert to each other silently, a swap would still compile: an offset of 12.5 would become
// position 12.
std::unique_ptr<IPagebreak> MakePagebreak(double offset, int position) {
  return std::make_unique<Pagebreak_impl_>(position, offset);
}

}  // namespace tblx
