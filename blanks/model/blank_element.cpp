// The element base: common record with its guard, geometry rules.
#include "blanks/model/blank_element.h"

#include <algorithm>

#include "blanks/dialogs/element_dialogs.h"
#include "blanks/model/blank_guards.h"
#include "blanks/model/cell_metrics.h"
#include "blanks/model/blank_texts.h"
#include "blanks/model/blank_xml_cursor.h"
#include "core/res_text.h"
#include "core/stream_base.h"

namespace {
// The top two bits of the flag byte hold the guard marker, the lower six the element's own flags.
constexpr std::uint8_t kGuardMarkerBits = 0xC0;

// Guard bytes announced by the flag byte's top bits.
int GuardWidthOfMarker(std::uint8_t marker) { return marker == 0x40 ? 3 : marker == 0x80 ? 2 : marker == 0xC0 ? 1 : 0; }
}  // namespace

bool IsStorableElementKind(int kind)
{
    // Two ranges, 1 to 4 and 6 to 8: the plain kind 0, the unused 5 and anything above 8 are
    // refused.
    return (kind >= kKindFrame && kind <= kKindImage) || (kind >= kKindChart && kind <= kKindCheckbox);
}

void ReadLowBytes(TBaseStream& stream, int n, std::uint32_t& value)
{
    // Bytes are ORed in, so the value must start at zero. With n = 2 the bytes 34 12 give 0x1234;
    // an n above 4 still reads four, as a larger shift would leave the 32 bits.
    value = 0;
    for (int i = 0; i < n && i < 4; ++i)
        value |= static_cast<std::uint32_t>(stream.ReadByte()) << (8 * i);
}

void WriteLowBytes(TBaseStream& stream, int n, std::uint32_t value)
{
    // Higher bytes are dropped: 0xABCDEF with n = 2 writes EF CD.
    for (int i = 0; i < n && i < 4; ++i)
        stream.WriteByte(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool TBlankElement::Load(TBaseStream& stream)
{
    // The kind's own data is read only after the common record has passed. After a guard mismatch
    // the stream stands inside the record, so the caller cannot go on with the next element from
    // there.
    return LoadRecord(stream) && LoadOwnData(stream) && stream.Status == StreamOk;
}

bool TBlankElement::Store(TBaseStream& stream)
{
    // The answers of the two parts are not used; the stream's status after both decides.
    StoreRecord(stream);
    StoreOwnData(stream);
    return stream.Status == StreamOk;
}

bool TBlankElement::LoadRecord(TBaseStream& stream)
{
    // The fields are overwritten as they are read, so after a false answer the element holds a mix
    // of old and new values.
    Kind = stream.ReadInt16();
    X = stream.ReadInt16();
    Y = stream.ReadInt16();
    Width = stream.ReadInt16();
    Height = stream.ReadInt16();
    Style = stream.ReadByte();
    IsInput = stream.ReadByte();
    EditorStop = stream.ReadByte();
    DataVersion = stream.ReadByte();
    Flags = stream.ReadByte();
    int edition = 0;
    int versionIndex = 0;
    if (Owner != nullptr && Owner->FormatInfo(edition, versionIndex)) {
        const TElementGuard expected =
            ComputeElementGuard(edition, versionIndex, static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y),
                                static_cast<std::int16_t>(Width), static_cast<std::int16_t>(Height));
        // The stored marker says how many guard bytes follow: they are read
        // by it, so a marker that differs from the expected one stops the
        // load here instead of reading the rest out of step.
        const std::uint8_t storedMarker = Flags & kGuardMarkerBits;
        if (storedMarker != 0) {
            std::uint32_t stored = 0;
            // Flags 0x81, for example, carry the marker 0x80, which announces two guard bytes.
            ReadLowBytes(stream, GuardWidthOfMarker(storedMarker), stored);
            // After a failed read the code is incomplete, so it is not compared; the status test
            // at the end reports the error.
            if (stream.Status == StreamOk && (storedMarker != expected.Marker || stored != expected.Code))
                return false;
        }
    }
    AutoExtend = stream.ReadByte();
    AutoMove = stream.ReadByte();
    return stream.Status == StreamOk;
}

bool TBlankElement::StoreRecord(TBaseStream& stream) const
{
    // Order and sizes must mirror LoadRecord, since the record has no field tags.
    stream.WriteInt16(Kind);
    stream.WriteInt16(static_cast<std::int16_t>(X));
    stream.WriteInt16(static_cast<std::int16_t>(Y));
    stream.WriteInt16(static_cast<std::int16_t>(Width));
    stream.WriteInt16(static_cast<std::int16_t>(Height));
    stream.WriteByte(Style);
    stream.WriteByte(IsInput);
    stream.WriteByte(EditorStop);
    stream.WriteByte(DataVersion);
    int edition = 0;
    int versionIndex = 0;
    if (Owner != nullptr && Owner->FormatInfo(edition, versionIndex)) {
        // The guard is computed from the same 16 bits that are stored: an X of 70000 is written as
        // 4464 and must be guarded as 4464, because that is what LoadRecord will see. The reader's
        // owner has to give the same edition and version index.
        const TElementGuard guard =
            ComputeElementGuard(edition, versionIndex, static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y),
                                static_cast<std::int16_t>(Width), static_cast<std::int16_t>(Height));
        // The flags in memory stay as they are; only the stored byte carries
        // the marker. A marker kept from the record this element was read
        // from is dropped first: two markers together would announce another
        // width than the code written behind them.
        stream.WriteByte(static_cast<std::uint8_t>((Flags & ~kGuardMarkerBits) | guard.Marker));
        // As many bytes as the marker announces; with another count LoadRecord would take
        // AutoExtend and all that follows from the wrong place.
        WriteLowBytes(stream, guard.Width, guard.Code);
    } else {
        stream.WriteByte(Flags);
    }
    stream.WriteByte(AutoExtend);
    stream.WriteByte(AutoMove);
    return stream.Status == StreamOk;
}

void TBlankElement::MarkColumns(std::uint8_t* mask, int length, int line, std::uint8_t marker) const
{
    if (line != -1 && (line < Y || line > Y + Height - 1))
        return;
    // Columns left of the blank are skipped: X = -2 with Width 5 marks columns 0 to 2.
    for (int c = std::max(X, 0); c <= X + Width - 1 && c < 255 && c <= length; ++c)
        mask[c] = marker;
}

void TBlankElement::NeighbourCell(int& column, int& line, int direction) const
{
    // Only one coordinate is set and the other keeps the caller's value. With X = 10 and Width =
    // 4, direction 2 gives column 14 and direction 3 gives column 9.
    switch (direction) {
    case 0: line = Y - 1; break;
    case 1: line = Y + Height; break;
    case 2: column = X + Width; break;
    case 3: column = X - 1; break;
    default: break;
    }
}

bool TBlankElement::IntersectsBox(int left, int top, int right, int bottom) const
{
    // The box edges are inclusive, and the max makes an element of zero width or height count as
    // one cell.
    return X + std::max(Width - 1, 0) >= left && X <= right && Y + std::max(Height - 1, 0) >= top && Y <= bottom;
}

bool TBlankElement::OriginInBox(int left, int top, int right, int bottom) const
{
    return left <= X && X <= right && top <= Y && Y <= bottom;
}

RECT TBlankElement::PixelRect(const TCellMetrics& screen) const
{
    const POINT at = screen.CellToPixels(X, Y);
    const SIZE extent = screen.CellsToPixels(Width, Height);
    return RECT{at.x, at.y, at.x + extent.cx, at.y + extent.cy};
}

bool TBlankElement::ContainsPixel(int x, int y, const TCellMetrics& screen) const
{
    const RECT r = PixelRect(screen);
    // PixelRect's right and bottom lie one past the cells and still count, so a hit reaches one
    // pixel beyond them.
    return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

bool TBlankElement::ContainsCell(int column, int line) const
{
    // Here a zero width or height contains no cell, unlike in IntersectsBox.
    return X <= column && column <= X + Width - 1 && Y <= line && line <= Y + Height - 1;
}

void TBlankElement::Assign(const TBlankElement& source)
{
    Kind = source.Kind;
    X = source.X;
    Y = source.Y;
    Width = source.Width;
    Height = source.Height;
    Style = source.Style;
    IsInput = source.IsInput;
    EditorStop = source.EditorStop;
    AutoExtend = source.AutoExtend;
    AutoMove = source.AutoMove;
    DataVersion = source.DataVersion;
    Flags = source.Flags;
}

ShortStr TBlankElement::TypeName() const
{
    return LoadResString(kTextPlainElement);
}

std::string TBlankElement::SizeText() const
{
    return std::to_string(Width) + "x" + std::to_string(Height);
}

std::uint16_t TBlankElement::EditingOptionWord() const
{
    // Any nonzero byte sets its bit, whether it came from a file as 1 or from SetEditingOptionWord
    // as 2 or 4.
    return static_cast<std::uint16_t>((EditorStop ? kOptionEditorStop : 0) | (AutoExtend ? kOptionAutoExtend : 0) |
                                      (AutoMove ? kOptionAutoMove : 0));
}

void TBlankElement::SetEditingOptionWord(std::uint16_t options)
{
    // The fields take the masked bit itself, so AutoExtend becomes 2 and AutoMove 4. Test them for
    // nonzero, never against 1; StoreRecord writes these values as they are.
    EditorStop = options & kOptionEditorStop;
    AutoExtend = options & kOptionAutoExtend;
    AutoMove = options & kOptionAutoMove;
}

bool TBlankElement::EditProperties(TWindowBase* parent, TElementBounds& repaint)
{
    // The dialog works on this copy, which is why Cancel leaves the element untouched.
    TElementOptionsRecord record;
    record.Options = EditingOptionWord();
    record.X = X;
    record.Y = Y;
    record.Width = Width;
    record.Height = Height;
    if (!RunElementOptionsDialog(parent, record))
        return false;
    SetEditingOptionWord(record.Options);
    X = record.X;
    Y = record.Y;
    // The minimum comes from the kind through a virtual call, so in the base a width of 0 becomes
    // 1. No maximum is applied here.
    Width = std::max<std::int32_t>(record.Width, MinWidth());
    Height = std::max<std::int32_t>(record.Height, MinHeight());
    if (Owner != nullptr)
        Owner->SetModified(true);
    // Taken after the sizes were raised, so the caller gets the bounds the element really has.
    repaint = Bounds();
    return true;
}

bool TBlankElement::StoreXml(TBlankXmlCursor& cursor)
{
    // The chain stops at the first failed step, and the cursor is then left without the closing
    // EndElement.
    return cursor.BeginElement("location") && XmlSetIntAttr(cursor, "X", X) && XmlSetIntAttr(cursor, "Y", Y) &&
           XmlSetIntAttr(cursor, "Width", Width) && XmlSetIntAttr(cursor, "Height", Height) && cursor.EndElement();
}

bool TBlankElement::LoadXml(TBlankXmlCursor& cursor)
{
    // A missing "location" is no error: the element keeps its position and size.
    if (!cursor.FindChild("location"))
        return true;
    // The answers of the four reads are not checked; only EndElement decides the result.
    XmlGetIntAttr(cursor, "X", X);
    XmlGetIntAttr(cursor, "Y", Y);
    XmlGetIntAttr(cursor, "Width", Width);
    XmlGetIntAttr(cursor, "Height", Height);
    return cursor.EndElement();
}

bool TBlankElement::InSelection(const int* box, bool partial, bool block) const
{
    if (box == nullptr)
        return false;
    const int left = box[0], top = box[1], right = box[2], bottom = box[3];
    const int elementBottom = Y + Height - 1;
    // The right column is exclusive. For a box from 5 to 10, an element at X = 3 with Width 2 ends
    // in column 4 and misses, with Width 3 it reaches column 5 and overlaps, and one at X = 10
    // misses.
    const bool columnsOverlap = (X > left && X < right) || (X <= left && X + Width > left);
    if (block) {
        if (!partial)
            return X >= left && X + Width <= right && Y >= top && elementBottom <= bottom;
        // Lines differ from columns: the bottom line belongs to the box, so an element starting on
        // it overlaps.
        const bool linesOverlap = (Y > top && Y <= bottom) || (Y <= top && Y + Height > top);
        return columnsOverlap && linesOverlap;
    }
    if (!partial) {
        // The element lies below the first and above the last selected line. Those lines are
        // selected in full, so its columns do not matter.
        if (Y > top && Y + Height <= bottom)
            return true;
        // Starting on the first line, it must begin at or right of the left column; if it also
        // ends on the last line, it must end by the right column.
        if (top != bottom && Y == top && X >= left &&
            (Y + Height <= bottom || (elementBottom == bottom && X + Width <= right)))
            return true;
        // The same from the other end: an element ending on the last line is held back by the
        // right column, and by the left one only if it starts on the first line.
        if (top != bottom && elementBottom == bottom && X + Width <= right && (Y > top || (Y == top && X >= left)))
            return true;
        // With one selected line, only an element within that line can be held, and both columns
        // limit it.
        return top == bottom && Y >= top && elementBottom <= bottom && X >= left && X + Width <= right;
    }
    // Touching means that the element ends after the selection starts and starts before it ends;
    // columns are compared only on the first and the last line.
    if (top != bottom)
        return (elementBottom > top || (elementBottom == top && X + Width > left)) &&
               (Y < bottom || (Y == bottom && X < right));
    return Y < top && top < Y + Height && columnsOverlap;
}

void WidenHandleMargins(const TBlankElement& element, RECT& margins, const TCellMetrics& screen)
{
    if (element.Owner == nullptr)
        return;
    // Moves both edges outward from the column middles: a character width of 8 gives half = 4, so
    // left falls by 3 and right grows by 3. The values are added, so margins already set by the
    // caller are kept.
    const int half = (screen.CharWidth() + 1) / 2;
    margins.left += 1 - half;
    margins.right += half - 1;
}
