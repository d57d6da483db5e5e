// The small value objects a table is made of: cells, fonts, borders and page
// breaks. Fonts and borders live in the table's pools (ISharedResources);
// cells and text shapes point into those pools without owning, and name
// their members by pool index in records and XML.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "sheet/tasks/records.h"

namespace tblx {

class IFont {
 public:
  virtual ~IFont() = default;
  virtual const std::wstring& FaceName() const = 0;
  virtual double Height() const = 0;  // never negative
  virtual uint8_t Bold() const = 0;
  virtual uint8_t Italic() const = 0;
  virtual uint8_t Underline() const = 0;
  virtual uint8_t Strikeout() const = 0;
  virtual int Charset() const = 0;
  virtual void WriteXml(int number, pugi::xml_node parent) const = 0;
};

class IBorder {
 public:
  virtual ~IBorder() = default;
  virtual int Style() const = 0;
  virtual int Width() const = 0;
  virtual uint32_t Color() const = 0;
  virtual void WriteXml(int number, pugi::xml_node parent) const = 0;
};

class IPagebreak {
 public:
  virtual ~IPagebreak() = default;
  virtual int Position() const = 0;
  virtual double Offset() const = 0;
  virtual void WriteXml(const wchar_t* typeWord, const char* indexName, pugi::xml_node parent) const = 0;
};

// The table's pools as its parts see them; never destroyed through this.
class ISharedResources {
 public:
  virtual int IndexOfFont(const IFont* font) const = 0;        // -1 when absent
  virtual int IndexOfBorder(const IBorder* border) const = 0;  // -1 when absent
  virtual IFont* Font(int index) const = 0;                    // null out of range
  virtual IBorder* Border(int index) const = 0;

 protected:
  ~ISharedResources() = default;
};

// Six values kept together: colours 0x00BBGGRR, alignments (other values
// mean not set), angle in degrees, flags (bit 0: the text is not wrapped).
struct CellFormat {
  uint32_t textColor = 0;
  uint32_t backColor = 0;
  int32_t horzAlignment = 0;
  int32_t vertAlignment = 0;
  int32_t angle = 0;
  int32_t flags = 0;
};

class ICell {
 public:
  virtual ~ICell() = default;
  virtual const std::wstring& Text() const = 0;
  virtual int TypeHint() const = 0;
  virtual const CellFormat* Format() const = 0;
  virtual IFont* Font() const = 0;
  virtual IBorder* Border(int side) const = 0;  // 0 left, 1 top, 2 right, 3 bottom
  virtual bool IsUnionOrigin() const = 0;
  virtual bool GetUnion(int* width, int* height) const = 0;
  virtual bool IsUnited() const = 0;
  virtual void SetUnion(bool origin, int width, int height) = 0;
  virtual void WriteXml(const ISharedResources& resources, int column, pugi::xml_node parent) const = 0;
};

std::unique_ptr<ICell> MakeCellA(const ISharedResources& resources, const CellRecordA& record);
std::unique_ptr<ICell> MakeCellW(const ISharedResources& resources, const CellRecordW& record);
std::unique_ptr<ICell> MakeCellXml(const ISharedResources& resources, pugi::xml_node element);

std::unique_ptr<IFont> MakeFontA(const FontRecordA& record);
std::unique_ptr<IFont> MakeFontW(const FontRecordW& record);
std::unique_ptr<IFont> MakeFontXml(pugi::xml_node element);

std::unique_ptr<IBorder> MakeBorder(const BorderRecord& record);
std::unique_ptr<IBorder> MakeBorderXml(pugi::xml_node element);

std::unique_ptr<IPagebreak> MakePagebreakFromRecord(const PagebreakRecord& record);
std::unique_ptr<IPagebreak> MakePagebreak(double offset, int position);

// Generic forms for loaders written once for both record forms.
inline std::unique_ptr<ICell> MakeCell(const ISharedResources& r, const CellRecordA& c) { return MakeCellA(r, c); }
inline std::unique_ptr<ICell> MakeCell(const ISharedResources& r, const CellRecordW& c) { return MakeCellW(r, c); }
inline std::unique_ptr<IFont> MakeFont(const FontRecordA& f) { return MakeFontA(f); }
inline std::unique_ptr<IFont> MakeFont(const FontRecordW& f) { return MakeFontW(f); }

}  // namespace tblx
