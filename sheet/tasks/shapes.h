// Drawing shapes anchored to a table cell: lines with arrow heads, frames,
// text boxes and pictures. Coordinates are pixels (96 per inch) from the
// top-left corner of the anchor cell.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "sheet/tasks/cell_parts.h"
#include "sheet/tasks/records.h"
#include "sheet/tasks/xml_vocab.h"

namespace tblx {

struct ShapePoint {
  int32_t x, y;
};

enum ShapeType { kShapeLine = 1, kShapeFrame = 2, kShapeText = 3, kShapeImage = 4 };

class IShape {
 public:
  virtual ~IShape() = default;
  virtual int Type() const = 0;
  // Writes the kind's content into the "shape" element the table made.
  virtual void WriteXml(const ISharedResources& resources, pugi::xml_node element) const = 0;
};

class ILineShape : public IShape {
 public:
  virtual ShapePoint Begin() const = 0;
  virtual ShapePoint End() const = 0;
  virtual int LineStyle() const = 0;
  virtual int LineWidth() const = 0;
  virtual uint32_t LineColor() const = 0;
  virtual uint8_t BeginArrow() const = 0;
  virtual uint8_t EndArrow() const = 0;
};

class IFrameShape : public IShape {
 public:
  virtual ShapeRect Location() const = 0;
  virtual int LineStyle() const = 0;
  virtual int LineWidth() const = 0;
  virtual uint32_t LineColor() const = 0;
  virtual uint32_t BackColor() const = 0;
  virtual uint8_t Transparent() const = 0;
};

class ITextShape : public IShape {
 public:
  virtual ShapeRect Location() const = 0;
  virtual const std::wstring& Text() const = 0;
  virtual IFont* Font() const = 0;
  virtual uint32_t TextColor() const = 0;
  virtual int HorzAlignment() const = 0;
  virtual int VertAlignment() const = 0;
  virtual int Angle() const = 0;
  virtual int LineStyle() const = 0;
  virtual int LineWidth() const = 0;
  virtual uint32_t LineColor() const = 0;
  virtual uint32_t BackColor() const = 0;
  virtual uint8_t Transparent() const = 0;
};

class IImageShape : public IShape {
 public:
  virtual ShapeRect Location() const = 0;
  virtual const std::wstring& FileName() const = 0;
  virtual uint8_t Stretch() const = 0;
  virtual uint8_t KeepRatio() const = 0;
};

// The shape seen through its kind, or null for another kind or a null shape.
const ILineShape* AsLineShape(const IShape* shape);
const IFrameShape* AsFrameShape(const IShape* shape);
const ITextShape* AsTextShape(const IShape* shape);
const IImageShape* AsImageShape(const IShape* shape);

std::unique_ptr<IShape> MakeLineShape(const LineShapeRecord& record);
std::unique_ptr<IShape> MakeFrameShape(const FrameShapeRecord& record);
std::unique_ptr<IShape> MakeTextShapeA(const ISharedResources& resources, const TextShapeRecordA& record);
std::unique_ptr<IShape> MakeTextShapeW(const ISharedResources& resources, const TextShapeRecordW& record);
std::unique_ptr<IShape> MakeImageShapeA(const ImageShapeRecordA& record);
std::unique_ptr<IShape> MakeImageShapeW(const ImageShapeRecordW& record);
std::unique_ptr<IShape> MakeLineShapeXml(pugi::xml_node element);
std::unique_ptr<IShape> MakeFrameShapeXml(pugi::xml_node element);
std::unique_ptr<IShape> MakeTextShapeXml(const ISharedResources& resources, pugi::xml_node element);
std::unique_ptr<IShape> MakeImageShapeXml(pugi::xml_node element);

// By kind (1 line, 2 frame, 3 text, 4 image); any other kind, or a null
// kind record, gives no shape.
std::unique_ptr<IShape> MakeShapeA(const ISharedResources& resources, int type, const void* record);
std::unique_ptr<IShape> MakeShapeW(const ISharedResources& resources, int type, const void* record);
std::unique_ptr<IShape> MakeShapeXml(const ISharedResources& resources, int type, pugi::xml_node element);

}  // namespace tblx
