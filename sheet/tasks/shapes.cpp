// LineShape_impl_, FrameShape_impl_, TextShape_impl_, ImageShape_impl_.
#include "sheet/tasks/shapes.h"

#include "sheet/tasks/text_convert.h"

namespace tblx {
namespace {

class LineShape_impl_ : public ILineShape {
 public:
  LineShape_impl_(ShapePoint begin, ShapePoint end, int style, int width, uint32_t color, uint8_t beginArrow,
                  uint8_t endArrow)
      : begin_(begin), end_(end), style_(style), width_(width), color_(color), beginArrow_(beginArrow),
        endArrow_(endArrow) {}
  int Type() const override { return kShapeLine; }
  ShapePoint Begin() const override { return begin_; }
  ShapePoint End() const override { return end_; }
  int LineStyle() const override { return style_; }
  int LineWidth() const override { return width_; }
  uint32_t LineColor() const override { return color_; }
  uint8_t BeginArrow() const override { return beginArrow_; }
  uint8_t EndArrow() const override { return endArrow_; }

  void WriteXml(const ISharedResources&, pugi::xml_node element) const override {
    XmlWritePoint(element, "begin", begin_.x, begin_.y);
    XmlWritePoint(element, "end", end_.x, end_.y);
    XmlWriteLine(element, style_, width_);
    XmlWriteColor(element, "color", color_);
    pugi::xml_node arrow = element.append_child("arrow");
    XmlAppendAttrBool(arrow, "begin", beginArrow_ != 0);
    XmlAppendAttrBool(arrow, "end", endArrow_ != 0);
  }

 private:
  ShapePoint begin_, end_;
  int style_, width_;
  uint32_t color_;
  uint8_t beginArrow_, endArrow_;
};

class FrameShape_impl_ : public IFrameShape {
 public:
  FrameShape_impl_(ShapeRect location, int style, int width, uint32_t lineColor, uint32_t backColor,
                   uint8_t transparent)
      : location_(location), style_(style), width_(width), lineColor_(lineColor), backColor_(backColor),
        transparent_(transparent) {}
  int Type() const override { return kShapeFrame; }
  ShapeRect Location() const override { return location_; }
  int LineStyle() const override { return style_; }
  int LineWidth() const override { return width_; }
  uint32_t LineColor() const override { return lineColor_; }
  uint32_t BackColor() const override { return backColor_; }
  uint8_t Transparent() const override { return transparent_; }

  void WriteXml(const ISharedResources&, pugi::xml_node element) const override {
    XmlWriteLocation(element, location_);
    XmlWriteLine(element, style_, width_);
    XmlWriteColor(element, "line_color", lineColor_);
    XmlWriteColor(element, "back_color", backColor_);
    XmlAppendAttrBool(element, "transparent", transparent_ != 0);
  }

 private:
  ShapeRect location_;
  int style_, width_;
  uint32_t lineColor_, backColor_;
  uint8_t transparent_;
};

struct TextShapeFields {
  ShapeRect location{};
  std::wstring text;
  IFont* font = nullptr;
  uint32_t textColor = 0;
  int horzAlignment = 0, vertAlignment = 0, angle = 0, lineStyle = 0, lineWidth = 0;
  uint32_t lineColor = 0, backColor = 0;
  uint8_t transparent = 0;
};

class TextShape_impl_ : public ITextShape {
 public:
  explicit TextShape_impl_(TextShapeFields f) : f_(std::move(f)) {}
  int Type() const override { return kShapeText; }
  ShapeRect Location() const override { return f_.location; }
  const std::wstring& Text() const override { return f_.text; }
  IFont* Font() const override { return f_.font; }
  uint32_t TextColor() const override { return f_.textColor; }
  int HorzAlignment() const override { return f_.horzAlignment; }
  int VertAlignment() const override { return f_.vertAlignment; }
  int Angle() const override { return f_.angle; }
  int LineStyle() const override { return f_.lineStyle; }
  int LineWidth() const override { return f_.lineWidth; }
  uint32_t LineColor() const override { return f_.lineColor; }
  uint32_t BackColor() const override { return f_.backColor; }
  uint8_t Transparent() const override { return f_.transparent; }

  void WriteXml(const ISharedResources& resources, pugi::xml_node element) const override {
    XmlWriteLocation(element, f_.location);
    XmlAppendTextElement(element, "text", f_.text);
    XmlAppendIntElement(element, "font", f_.font ? resources.IndexOfFont(f_.font) : -1);
    XmlWriteColor(element, "text_color", f_.textColor);
    XmlWriteHorzAlignment(element, f_.horzAlignment);
    XmlWriteVertAlignment(element, f_.vertAlignment);
    XmlAppendIntElement(element, "angle", f_.angle);
    XmlWriteLine(element, f_.lineStyle, f_.lineWidth);
    XmlWriteColor(element, "line_color", f_.lineColor);
    XmlWriteColor(element, "back_color", f_.backColor);
    XmlAppendAttrBool(element, "transparent", f_.transparent != 0);
  }

 private:
  TextShapeFields f_;
};

class ImageShape_impl_ : public IImageShape {
 public:
  ImageShape_impl_(ShapeRect location, std::wstring fileName, uint8_t stretch, uint8_t keepRatio)
      : location_(location), fileName_(std::move(fileName)), stretch_(stretch), keepRatio_(keepRatio) {}
  int Type() const override { return kShapeImage; }
  ShapeRect Location() const override { return location_; }
  const std::wstring& FileName() const override { return fileName_; }
  uint8_t Stretch() const override { return stretch_; }
  uint8_t KeepRatio() const override { return keepRatio_; }

  void WriteXml(const ISharedResources&, pugi::xml_node element) const override {
    XmlWriteLocation(element, location_);
    XmlAppendTextElement(element, "filename", fileName_);
    XmlAppendAttrBool(element, "stretch", stretch_ != 0);
    XmlAppendAttrBool(element, "keepratio", keepRatio_ != 0);
  }

 private:
  ShapeRect location_;
  std::wstring fileName_;
  uint8_t stretch_, keepRatio_;
};

template <typename C>
std::unique_ptr<IShape> MakeTextShapeFromRecord(const ISharedResources& resources, const TextShapeRecordT<C>& r) {
  TextShapeFields f;
  f.location = ShapeRect{r.left, r.top, r.width, r.height};
  f.text = WideFromRecordText(r.text);
  f.font = resources.Font(r.fontIndex);
  f.textColor = r.textColor;
  f.horzAlignment = r.horzAlignment;
  f.vertAlignment = r.vertAlignment;
  f.angle = r.angle;
  f.lineStyle = r.lineStyle;
  f.lineWidth = r.lineWidth;
  f.lineColor = r.lineColor;
  f.backColor = r.backColor;
  f.transparent = r.transparent;
  return std::make_unique<TextShape_impl_>(std::move(f));
}

template <typename C>
std::unique_ptr<IShape> MakeImageShapeFromRecord(const ImageShapeRecordT<C>& r) {
  return std::make_unique<ImageShape_impl_>(ShapeRect{r.left, r.top, r.width, r.height},
                                            WideFromRecordText(r.fileName), r.stretch, r.keepRatio);
}

template <typename C>
std::unique_ptr<IShape> MakeShapeFromRecord(const ISharedResources& resources, int type, const void* record) {
  if (!record) return nullptr;
  switch (type) {
    case kShapeLine:
      return MakeLineShape(*static_cast<const LineShapeRecord*>(record));
    case kShapeFrame:
      return MakeFrameShape(*static_cast<const FrameShapeRecord*>(record));
    case kShapeText:
      return MakeTextShapeFromRecord(resources, *static_cast<const TextShapeRecordT<C>*>(record));
    case kShapeImage:
      return MakeImageShapeFromRecord(*static_cast<const ImageShapeRecordT<C>*>(record));
    default:
      return nullptr;
  }
}

template <typename I>
const I* AsKind(const IShape* shape, int type) {
  return shape && shape->Type() == type ? static_cast<const I*>(shape) : nullptr;
}

}  // namespace

const ILineShape* AsLineShape(const IShape* shape) { return AsKind<ILineShape>(shape, kShapeLine); }
const IFrameShape* AsFrameShape(const IShape* shape) { return AsKind<IFrameShape>(shape, kShapeFrame); }
const ITextShape* AsTextShape(const IShape* shape) { return AsKind<ITextShape>(shape, kShapeText); }
const IImageShape* AsImageShape(const IShape* shape) { return AsKind<IImageShape>(shape, kShapeImage); }

std::unique_ptr<IShape> MakeLineShape(const LineShapeRecord& r) {
  return std::make_unique<LineShape_impl_>(ShapePoint{r.beginX, r.beginY}, ShapePoint{r.endX, r.endY}, r.lineStyle,
                                           r.lineWidth, r.lineColor, r.beginArrow, r.endArrow);
}

std::unique_ptr<IShape> MakeFrameShape(const FrameShapeRecord& r) {
  return std::make_unique<FrameShape_impl_>(ShapeRect{r.left, r.top, r.width, r.height}, r.lineStyle, r.lineWidth,
                                            r.lineColor, r.backColor, r.transparent);
}

std::unique_ptr<IShape> MakeTextShapeA(const ISharedResources& resources, const TextShapeRecordA& record) {
  return MakeTextShapeFromRecord(resources, record);
}

std::unique_ptr<IShape> MakeTextShapeW(const ISharedResources& resources, const TextShapeRecordW& record) {
  return MakeTextShapeFromRecord(resources, record);
}

std::unique_ptr<IShape> MakeImageShapeA(const ImageShapeRecordA& record) { return MakeImageShapeFromRecord(record); }
std::unique_ptr<IShape> MakeImageShapeW(const ImageShapeRecordW& record) { return MakeImageShapeFromRecord(record); }

std::unique_ptr<IShape> MakeLineShapeXml(pugi::xml_node element) {
  ShapePoint begin{}, end{};
  XmlReadPoint(element, "begin", begin.x, begin.y);
  XmlReadPoint(element, "end", end.x, end.y);
  int style = 0, width = 0;
  XmlReadLine(element, style, width);
  uint32_t color = XmlReadColor(element, "color");
  bool beginArrow = false, endArrow = false;
  if (pugi::xml_node arrow = element.child("arrow")) {
    beginArrow = XmlRequiredBoolAttr(arrow, "begin");
    endArrow = XmlRequiredBoolAttr(arrow, "end");
  }
  return std::make_unique<LineShape_impl_>(begin, end, style, width, color, beginArrow, endArrow);
}

std::unique_ptr<IShape> MakeFrameShapeXml(pugi::xml_node element) {
  ShapeRect location = XmlReadLocation(element);
  int style = 0, width = 0;
  XmlReadLine(element, style, width);
  uint32_t lineColor = XmlReadColor(element, "line_color");
  uint32_t backColor = XmlReadColor(element, "back_color");
  bool transparent = XmlRequiredBoolAttr(element, "transparent");
  return std::make_unique<FrameShape_impl_>(location, style, width, lineColor, backColor, transparent);
}

std::unique_ptr<IShape> MakeTextShapeXml(const ISharedResources& resources, pugi::xml_node element) {
  TextShapeFields f;
  f.location = XmlReadLocation(element);
  f.text = XmlRequiredNodeText(element, "text");
  f.font = resources.Font(XmlRequiredIntText(element, "font"));
  f.textColor = XmlReadColor(element, "text_color");
  f.horzAlignment = XmlReadHorzAlignment(element);
  f.vertAlignment = XmlReadVertAlignment(element);
  f.angle = XmlRequiredIntText(element, "angle");
  XmlReadLine(element, f.lineStyle, f.lineWidth);
  f.lineColor = XmlReadColor(element, "line_color");
  f.backColor = XmlReadColor(element, "back_color");
  f.transparent = XmlRequiredBoolAttr(element, "transparent");
  return std::make_unique<TextShape_impl_>(std::move(f));
}

std::unique_ptr<IShape> MakeImageShapeXml(pugi::xml_node element) {
  ShapeRect location = XmlReadLocation(element);
  std::wstring fileName = XmlRequiredNodeText(element, "filename");
  bool stretch = XmlRequiredBoolAttr(element, "stretch");
  bool keepRatio = XmlRequiredBoolAttr(element, "keepratio");
  return std::make_unique<ImageShape_impl_>(location, std::move(fileName), stretch, keepRatio);
}

std::unique_ptr<IShape> MakeShapeA(const ISharedResources& resources, int type, const void* record) {
  return MakeShapeFromRecord<char>(resources, type, record);
}

std::unique_ptr<IShape> MakeShapeW(const ISharedResources& resources, int type, const void* record) {
  return MakeShapeFromRecord<wchar_t>(resources, type, record);
}

std::unique_ptr<IShape> MakeShapeXml(const ISharedResources& resources, int type, pugi::xml_node element) {
  switch (type) {
    case kShapeLine:
      return MakeLineShapeXml(element);
    case kShapeFrame:
      return MakeFrameShapeXml(element);
    case kShapeText:
      return MakeTextShapeXml(resources, element);
    case kShapeImage:
      return MakeImageShapeXml(element);
    default:
      return nullptr;
  }
}

}  // namespace tblx
