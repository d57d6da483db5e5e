// TSelectionBuffer: a copied stretch of an editor's document, its text lines
// and the positioned elements in it, so that a piece of a blank moves
// between editors with its fields and frames.
//
// Its clipboard record (the editors' private format), little-endian:
//
//   left, top, right, bottom   4 x int16 (low 16 bits; sign-extended on reading)
//   block                      uint8, 1 = block shape
//   mark                       uint8, the source's format answer
//   edition, version index     2 x uint16, the source's guard inputs
//   line count N               uint16, then N lines in the TTextLine stored form
//   element count M            uint16, then M element records, kind first
//
// The buffer is the owner of its elements: it answers the source document's
// format information, so the element guards are written and read with the
// source's inputs whichever editor the record lands in.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "blanks/editor/element_mask.h"
#include "blanks/model/text_line.h"

class TBaseStream;
class TFormElementFactory;
class TUniversalEditor;

// The last line a paste or a new line may reach.
inline constexpr int kLastPasteLine = 16379;

// The blank editor renames pasted fields through one of these so that the
// names stay unique in the blank.
class TPasteAdjuster {
public:
    virtual ~TPasteAdjuster() = default;
    virtual void Adjust(TBlankElement& element) = 0;
};

// A copy of the element made through the factory (its stored record read
// back), owned by owner afterwards; nullptr when the copy fails.
std::unique_ptr<TBlankElement> CopyElementThrough(TBlankElement& element, TFormElementFactory& factory,
                                                  TElementOwner* owner);

class TSelectionBuffer : public TElementOwner {
public:
    RECT Rect{0, 0, 0, 0};  // left, top, right (exclusive), bottom
    bool Block = false;
    std::uint8_t Mark = 0;
    std::uint16_t Edition = 0, VersionIndex = 0;
    std::vector<TTextLine> Lines;
    TElementList Elements;

    TSelectionBuffer() = default;
    TSelectionBuffer(const TSelectionBuffer&) = delete;
    TSelectionBuffer& operator=(const TSelectionBuffer&) = delete;

    void Clear();
    bool Empty() const { return Lines.empty() && Elements.empty(); }
    bool FormatInfo(int& edition, int& versionIndex) const override;

    // Copies the rectangle of the editor's text with the elements in it, or
    // the one element. 1 when there is nothing to copy.
    int CopyFrom(TUniversalEditor& editor, const RECT& rect, TBlankElement* element);
    // Deletes the selection's text and elements (or the one element). A
    // given rectangle only decides whether there is anything to delete;
    // with keepText it is the rectangle whose elements go and the text
    // stays. 1 when there is nothing to delete.
    int DeleteFrom(TUniversalEditor& editor, const RECT* given, bool elementsOnly, TBlankElement* element,
                   bool keepText);
    // Pastes at (column, line) in the editor's current shape. The answer is
    // the pasted rectangle; for a stream its right edge is the text index
    // just past the pasted text on the bottom line.
    RECT PasteAt(TUniversalEditor& editor, int column, int line);

    // The private clipboard record.
    bool Write(TBaseStream& stream);
    // Reads a whole record into the buffer; any fault (a cut record, counts
    // beyond the data, a refused element) leaves the buffer as it was and
    // answers false.
    bool Read(TBaseStream& stream, TFormElementFactory& factory);
    // Plain text for other programs: each line with blanks where elements
    // were, CR LF after each (not after the last with noFinalLineEnd), four
    // NULs at the end.
    void WriteText(TBaseStream& stream, bool noFinalLineEnd);
    // Plain text from other programs: tabs become eight blanks, lines are
    // cut at 255 characters, a block pads every line to the longest. False
    // when the text holds no line.
    bool ReadText(TBaseStream& stream, bool block);

private:
    // The screen column where buffer line j starts.
    int LineStartColumn(std::size_t j) const;
};
