// TBlankElement: the base of every positioned element of a blank (frame,
// field, page break, image, chart, button, check box) and its common stored
// record, little-endian, fields back to back:
//
//   offset  size  content
//   0       2     kind (int16)
//   2       8     x, y, width, height (int16 each; low 16 bits written,
//                 sign-extended on reading)
//   10      1     style          kind-specific (frame line width, field bits)
//   11      1     is_input
//   12      1     editor_stop
//   13      1     data_version   version of the kind's own data
//   14      1     flags          with the guard marker ORed into bits 6-7
//   15      n     guard code, n = 0..3 bytes, lowest first (blank_guards.h)
//   15+n    1     auto_extend
//   16+n    1     auto_move
//   then the kind's own data.
//
// The guard is written and checked only when the owner says guards are in
// force (TElementOwner::FormatInfo); an element without owner has none.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "core/root_object.h"
#include "core/short_str.h"

class TBaseStream;
class TBlankXmlCursor;
class TCellMetrics;
class TWindowBase;

// Column, line, width and height of an element, handed to the caller of a
// property dialog for repainting.
struct TElementBounds {
    std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
};

// Element kinds: the first field of every stored element record.
enum : std::int16_t {
    kKindPlain = 0,
    kKindFrame = 1,
    kKindField = 2,
    kKindPageBreak = 3,
    kKindImage = 4,
    // 5 is not used.
    kKindChart = 6,
    kKindButton = 7,
    kKindCheckbox = 8,
};

// The kinds a stored document may hold.
bool IsStorableElementKind(int kind);

// What an element asks of the editor or document that holds it.
class TElementOwner {
public:
    virtual ~TElementOwner() = default;
    // True when element records carry guards; then the edition and format
    // version index the guards use.
    virtual bool FormatInfo(int& edition, int& versionIndex) const = 0;
    // The number a new field puts into its default name (post-incremented);
    // -1 when the owner does not number fields.
    virtual std::int32_t TakeFieldNumber() { return -1; }
    // The numbers in the default names of new buttons and check boxes
    // (pre-incremented: 1 for the first); -1 when the owner keeps none.
    virtual std::int32_t TakeButtonNumber() { return -1; }
    virtual std::int32_t TakeCheckboxNumber() { return -1; }
    virtual void SetModified(bool /*modified*/) {}
};

class TBlankElement : public TRootObject {
public:
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int16_t Kind = kKindPlain;
    std::uint8_t Style = 0;
    std::uint8_t IsInput = 0;
    std::uint8_t EditorStop = 0;
    std::uint8_t AutoExtend = 1;
    std::uint8_t AutoMove = 1;
    TElementOwner* Owner = nullptr;   // not owned
    std::uint8_t DataVersion = 0;     // a.k.a. the record flag of the kind's data
    std::uint8_t Flags = 0;
    void* Control = nullptr;          // the viewer's in-place control; not owned

    TBlankElement(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
        : X(x), Y(y), Width(width), Height(height), Owner(owner) {}

    // Reads the common record, then the kind's own data; false on a stream
    // error or a guard mismatch. The owner must be set before (guards).
    bool Load(TBaseStream& stream);
    // Writes the common record and the kind's own data; false when the
    // stream's status is set.
    virtual bool Store(TBaseStream& stream);

    // XML form inside the element's "object" element; the base writes and
    // reads the child "location" with X, Y, Width and Height. Kinds write
    // their "type" attribute first. False when a cursor step failed.
    virtual bool StoreXml(TBlankXmlCursor& cursor);
    virtual bool LoadXml(TBlankXmlCursor& cursor);

    // ---- geometry in columns and lines
    virtual int MinWidth() const { return 1; }
    virtual int MinHeight() const { return 1; }
    virtual int MaxWidth() const { return 4095; }
    virtual int MaxHeight() const { return 4095; }
    virtual bool CanMoveHorizontally() const { return true; }
    virtual bool CanMoveVertically() const { return true; }
    virtual bool MoveTo(std::int32_t x, std::int32_t y) { X = x; Y = y; return true; }
    // The document width counts x + width of such elements.
    virtual bool CountsInWidth() const { return true; }
    // Marks the covered columns of a line (-1: any line) in a mask whose
    // first length entries count; never at column 255 or beyond.
    virtual void MarkColumns(std::uint8_t* mask, int length, int line, std::uint8_t marker) const;
    // Direction 0 up, 1 down, 2 right, 3 left: the caret cell past the element.
    virtual void NeighbourCell(int& column, int& line, int direction) const;
    bool IntersectsBox(int left, int top, int right, int bottom) const;
    bool OriginInBox(int left, int top, int right, int bottom) const;
    virtual bool ContainsCell(int column, int line) const;
    // Whether a selection holds the element. The box is (left column, top
    // line, right column, bottom line), its right column exclusive; block
    // selections are rectangles, stream selections run from (left, top) to
    // (right, bottom) through the text. partial: touching is enough.
    virtual bool InSelection(const int* box, bool partial, bool block) const;

    // Copies the common fields (not the owner, not the control).
    virtual void Assign(const TBlankElement& source);
    virtual ShortStr TypeName() const;
    // "WxH", the size as the type names show it.
    std::string SizeText() const;
    // The editing options as the dialogs edit them: bit 0 editor_stop, bit 1
    // auto_extend, bit 2 auto_move. Setting keeps each masked bit (0 or 1,
    // 0 or 2, 0 or 4).
    std::uint16_t EditingOptionWord() const;
    void SetEditingOptionWord(std::uint16_t options);
    TElementBounds Bounds() const { return {X, Y, Width, Height}; }
    // Runs the kind's dialog over parent: the base edits the options,
    // position and size. On OK the element takes the values, its owner is
    // marked modified, repaint receives the bounds and the answer is true;
    // Cancel changes nothing.
    virtual bool EditProperties(TWindowBase* parent, TElementBounds& repaint);

    // ---- drawing, in the metrics of the screen or of the printed page
    // Value holders are drawn after (over) the other elements.
    virtual bool PaintLast() const { return false; }
    virtual void Paint(HDC /*dc*/, const TCellMetrics& /*screen*/) {}
    virtual void PaintAux(HDC /*dc*/, const TCellMetrics& /*page*/) {}
    // Changes the margins (left, top, right, bottom, in pixels) that the
    // drag tracker's frame keeps around the element's cells, whose left
    // and right edges stand at the middles of the first and last columns.
    virtual void HandleMargins(RECT& /*margins*/, const TCellMetrics& /*screen*/) const {}
    // The pixels of the element's cells (screen metrics), right and bottom
    // one past.
    RECT PixelRect(const TCellMetrics& screen) const;
    // Whether the pixel (screen metrics) hits the element: its pixel
    // rectangle, bounds included.
    virtual bool ContainsPixel(int x, int y, const TCellMetrics& screen) const;
    // Whether the tracker's right handle stands half a character further
    // right than the margins say (a drag of it is converted so).
    virtual bool WideRightHandle() const { return false; }

    // The common record alone, as the plain universal editor keeps it.
    bool LoadRecord(TBaseStream& stream);
    bool StoreRecord(TBaseStream& stream) const;

protected:
    virtual bool LoadOwnData(TBaseStream& /*stream*/) { return true; }
    virtual bool StoreOwnData(TBaseStream& /*stream*/) { return true; }
};

// Tracker margins of elements that fill their cells: the frame reaches
// the cells' outer edges (nothing for an element without owner).
void WidenHandleMargins(const TBlankElement& element, RECT& margins, const TCellMetrics& screen);

// Reads or writes the n lowest bytes of a 32-bit value, lowest first (the
// value is zeroed before reading).
void ReadLowBytes(TBaseStream& stream, int n, std::uint32_t& value);
void WriteLowBytes(TBaseStream& stream, int n, std::uint32_t value);
