// Copy, delete and paste of editor stretches, and their clipboard forms.
#include "blanks/editor/selection_buffer.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "blanks/archive/byte_stream.h"
#include "blanks/editor/element_shifts.h"
#include "blanks/editor/stream_lines.h"
#include "blanks/editor/universal_editor.h"
#include "blanks/elements/element_factory.h"

namespace {

// Carries stretches of a document between editors and streams. Text ranges are turned from screen
// columns into text indexes through each line's element mask, and elements are cloned by storing
// their record and loading it again. Copying or reading fills the buffer, and pasting puts its
// lines into the document first and its elements second. Deleting works on the editor's document
// but uses the buffer's Rect to gather the area it touched, so a paste that deletes on the way
// must get its own Rect back.
constexpr int kToLineEnd = std::numeric_limits<int>::max() / 2;
// The smallest stored line (length, nul) and element record.
constexpr std::int32_t kLeastLineBytes = 3;
constexpr std::int32_t kLeastElementBytes = 17;
constexpr int kLargestPlace = 16380;

// The characters of screen columns from..to-1 as (start index from 0, count).
std::pair<int, int> TextRange(const TElementMask& mask, int from, int to)
{
    // Screen columns count from 1, so from 3 and to 7 ask the mask for positions 2 and 6. Where no
    // element shifts the text, that is start 2 and count 4. Column 0 is raised to position 0.
    const int start = mask.ColumnToTextIndex(std::max(from - 1, 0));
    if (to >= kToLineEnd)
        return {start, kToLineEnd};
    // The outer max turns a range whose end lies before its start into an empty one instead of a
    // negative count.
    return {start, std::max(mask.ColumnToTextIndex(std::min(to - 1, 255)) - start, 0)};
}

// Screen columns of buffer line (or document line) i of a selection.
std::pair<int, int> LineColumns(const RECT& r, int line, bool block)
{
    if (block || r.top == r.bottom)
        return {r.left, r.right};
    if (line == r.top)
        return {r.left, kToLineEnd};
    if (line == r.bottom)
        return {1, r.right};
    return {1, kToLineEnd};
}

// Blanks up to length, so that text can go in at that index.
void PadTo(TTextLine& line, int length)
{
    if (line.Length() < length)
        line.SetText(line.Text() + std::string(static_cast<std::size_t>(length - line.Length()), ' '));
}

bool EmptyRect(const RECT& r) { return r.left == r.right && r.top == r.bottom; }

// Read applies this to each element of a record before keeping it; one element outside these
// ranges refuses the whole record.
bool PlausibleElement(const TBlankElement& e)
{
    return (e.Kind == kKindPlain || IsStorableElementKind(e.Kind)) && e.X >= 0 && e.Y >= 0 && e.X <= 4095 &&
           e.Y <= kLargestPlace && e.Width >= 0 && e.Height >= 0 && e.Width <= 4095 && e.Height <= 4095;
}

void InsertLinesAt(TUniversalEditor& editor, int at, TTextLine line)
{
    auto& lines = editor.Document.Lines;
    // Lines count from 1, so size + 1 is allowed and appends. The element shift below uses the
    // clamped line too, which keeps the two in step.
    at = std::clamp(at, 1, static_cast<int>(lines.size()) + 1);
    lines.insert(lines.begin() + (at - 1), std::move(line));
    ShiftElements(editor.Document.Elements, 1, at, skMoveOnly, 1, 0, 0, 0);
}

void RemoveLines(TUniversalEditor& editor, int first, int count)
{
    auto& lines = editor.Document.Lines;
    count = std::min(count, static_cast<int>(lines.size()) - (first - 1));
    if (first < 1 || count <= 0)
        return;
    lines.erase(lines.begin() + (first - 1), lines.begin() + (first - 1 + count));
    ShiftElements(editor.Document.Elements, 1, first + count, skMoveOnly, -count, 0, 0, 0);
}

}  // namespace

std::unique_ptr<TBlankElement> CopyElementThrough(TBlankElement& element, TFormElementFactory& factory,
                                                  TElementOwner* owner)
{
    TByteStream stream;
    if (!element.Store(stream))
        return nullptr;
    stream.Seek(0);
    // Read with the source's owner, so that its guard inputs apply.
    std::unique_ptr<TBlankElement> copy = factory.LoadElement(element.Owner, stream, 0);
    // A record that ends in a stream error counts as a failed copy even when an element came back.
    if (!copy || stream.Status != StreamOk)
        return nullptr;
    copy->Owner = owner;
    return copy;
}

void TSelectionBuffer::Clear()
{
    Lines.clear();
    Elements.clear();
    Rect = RECT{0, 0, 0, 0};
    Block = false;
    // With Mark at 0 FormatInfo answers false, although it still fills both numbers.
    Mark = 0;
    Edition = VersionIndex = 0;
}

bool TSelectionBuffer::FormatInfo(int& edition, int& versionIndex) const
{
    edition = Edition;
    versionIndex = VersionIndex;
    return Mark != 0;
}

int TSelectionBuffer::LineStartColumn(std::size_t j) const
{
    // A block keeps its left edge on each line; a stream does so only on its first line, and the
    // later ones start at column 1.
    return Block || j == 0 ? static_cast<int>(Rect.left) : 1;
}

// ------------------------------------------------------------------ copy --

int TSelectionBuffer::CopyFrom(TUniversalEditor& editor, const RECT& rect, TBlankElement* element)
{
    // Leaves before Clear, so copying an empty selection keeps what was copied earlier.
    if (!element && EmptyRect(rect))
        return 1;
    Clear();
    Block = editor.ColumnBlock;
    int edition = 0, version = 0;
    // The source's format answer is kept because the copies will belong to this buffer, which has
    // to give the same answer when they are stored again.
    Mark = editor.FormatInfo(edition, version) ? 1 : 0;
    Edition = static_cast<std::uint16_t>(edition);
    VersionIndex = static_cast<std::uint16_t>(version);
    TFormElementFactory& factory = editor.Document.Factory();
    if (element) {
        // The rectangle shrinks to the element's corner, so that PasteAt, which moves by the
        // distance from Rect, puts that corner exactly at the paste point.
        Rect = RECT{element->X, element->Y, element->X, element->Y};
        if (auto copy = CopyElementThrough(*element, factory, this))
            Elements.push_back(std::move(copy));
    } else {
        Rect = rect;
        for (int line = rect.top; line <= rect.bottom; ++line) {
            const auto [from, to] = LineColumns(rect, line, Block);
            const auto [start, count] = TextRange(editor.LineMask(line), from, to);
            // A line past the end of the document still adds an empty entry. Lines therefore has
            // bottom - top + 1 entries, the count that Read checks.
            const TTextLine* text = editor.Line(line);
            Lines.emplace_back(text ? text->CopyRange(start, count) : std::string());
        }
        const int box[4] = {rect.left, rect.top, rect.right, rect.bottom};
        for (const auto& e : editor.Document.Elements)
            if (e && e->InSelection(box, editor.Selection.PartlyCovered, Block))
                if (auto copy = CopyElementThrough(*e, factory, this))
                    Elements.push_back(std::move(copy));
    }
    editor.Document.PackLists();
    return 0;
}

// ---------------------------------------------------------------- delete --

int TSelectionBuffer::DeleteFrom(TUniversalEditor& editor, const RECT* given, bool elementsOnly,
                                 TBlankElement* element, bool keepText)
{
    // PasteAt calls this method with keepText in the middle of a paste and needs the copied
    // rectangle afterwards, so it is put back before returning.
    const RECT saved = Rect;
    const RECT r = keepText && given ? *given : editor.Selection.Rect;
    if (!element && EmptyRect(given ? *given : r))
        return 1;
    Rect = r;
    // Widens Rect to take in an element that goes. Right is exclusive and bottom inclusive: X 10,
    // Y 4, width 20 and height 3 reach right 30 and bottom 6.
    auto grow = [this](const TBlankElement& e) {
        Rect.left = std::min<LONG>(Rect.left, e.X);
        Rect.top = std::min<LONG>(Rect.top, e.Y);
        Rect.right = std::max<LONG>(Rect.right, e.X + e.Width);
        Rect.bottom = std::max<LONG>(Rect.bottom, e.Y + e.Height - 1);
    };
    if (element) {
        grow(*element);
        editor.DeleteElement(element);  // freed here
        editor.SetModified(true);
        editor.Document.PackLists();
        if (keepText)
            Rect = saved;
        return 0;
    }
    const bool block = editor.ColumnBlock;
    // The text ranges are taken before any element goes: they are the
    // columns the user saw selected.
    std::vector<std::pair<int, int>> ranges;
    // Lines past the end of the document get no range, so the list can be shorter than the
    // rectangle, or empty when the selection starts below the last line.
    if (!keepText)
        for (int line = r.top; line <= std::min<int>(r.bottom, editor.LineCount()); ++line) {
            const auto [from, to] = LineColumns(r, line, block);
            ranges.push_back(TextRange(editor.LineMask(line), from, to));
        }
    bool partial = editor.Selection.PartlyCovered;
    bool elements = true;
    // ElementOverwrite takes the place of the selection's PartlyCovered here: 0 leaves the
    // elements alone, 2 passes partial as false, other values pass it as true.
    if (elementsOnly) {
        elements = editor.ElementOverwrite != 0;
        partial = editor.ElementOverwrite != 2;
    }
    if (elements) {
        const int box[4] = {r.left, r.top, r.right, r.bottom};
        auto& list = editor.Document.Elements;
        for (auto it = list.begin(); it != list.end();) {
            if (*it && (*it)->InSelection(box, partial, block)) {
                grow(**it);
                // The editor's pointer must be dropped before the erase, which destroys the
                // element it points to.
                if (editor.CurrentElement == it->get())
                    editor.CurrentElement = nullptr;
                it = list.erase(it);
            } else {
                ++it;
            }
        }
        editor.ElementsChanged();
        editor.SetModified(true);
    }
    if (!keepText && !ranges.empty()) {
        if (block) {
            for (std::size_t k = 0; k < ranges.size(); ++k) {
                TTextLine* text = editor.Line(r.top + static_cast<int>(k));
                const auto [start, count] = ranges[k];
                if (!text || start >= text->Length())
                    continue;
                const int removed = std::min(count, text->Length() - start);
                text->DeleteText(start, removed);
                // Outside insert mode the gap is filled with as many blanks as were removed, so
                // the text to the right of the block keeps its columns.
                if (!editor.InsertMode)
                    text->InsertText(start, std::string(static_cast<std::size_t>(removed), ' '), true);
            }
        } else if (r.top == r.bottom) {
            if (TTextLine* text = editor.Line(r.top)) {
                text->DeleteText(ranges[0].first, std::min(ranges[0].second, text->Length()));
                text->TrimEnd();
            }
        } else {
            // Works from the bottom up, so that line numbers still to be used stay valid. When the
            // selection ends below the document, the last range belongs to another line and must
            // not be applied as the bottom one.
            const bool hasBottom = r.bottom <= editor.LineCount();
            if (hasBottom)
                if (TTextLine* bottom = editor.Line(r.bottom)) {
                    const auto [start, count] = ranges.back();
                    bottom->DeleteText(start, std::min(count, bottom->Length()));
                    bottom->TrimEnd();
                }
            RemoveLines(editor, r.top + 1, std::min<int>(r.bottom, editor.LineCount() + 1) - r.top - 1);
            if (TTextLine* top = editor.Line(r.top)) {
                const int start = ranges.front().first;
                if (start < top->Length())
                    top->DeleteText(start, top->Length() - start);
                top->TrimEnd();
                // A top line left empty goes as well, unless it is the document's last remaining
                // line.
                if (top->Empty() && editor.LineCount() > 1)
                    RemoveLines(editor, r.top, 1);
            }
        }
        editor.ElementsChanged();
        editor.SetModified(true);
    }
    editor.Document.PackLists();
    if (keepText)
        Rect = saved;
    return 0;
}

// ----------------------------------------------------------------- paste --

RECT TSelectionBuffer::PasteAt(TUniversalEditor& editor, int c, int l)
{
    RECT result{c, l, c + (Rect.right - Rect.left), l + (Rect.bottom - Rect.top)};
    if (!editor.Scroller)
        return result;
    const bool block = editor.ColumnBlock;
    // There are three ways to lay the text: a block and a paste kept in the page width write into
    // each line at column c, while a stream splits the first line and inserts new ones.
    const bool stream = !block && !editor.KeepInPageWidth;
    auto& lines = editor.Document.Lines;
    const std::size_t count = Lines.size();
    if (!block && l > editor.LineCount())
        lines.resize(static_cast<std::size_t>(l));
    int i = l;
    for (std::size_t j = 0; j < count && i <= result.bottom && i <= kLastPasteLine; ++j, ++i) {
        // A stream makes its further lines by inserting them, so only the other two shapes have to
        // lengthen the document as they go down.
        if (!stream && i > editor.LineCount())
            lines.resize(static_cast<std::size_t>(i));
        const TTextLine& piece = Lines[j];
        if (editor.KeepInPageHeight && i > editor.Scroller->YPage + 1) {
            --result.bottom;
            continue;
        }
        TTextLine* target = editor.Line(i);
        if (!target)
            continue;
        const int index = editor.LineMask(i).ColumnToTextIndex(c - 1);
        if (editor.KeepInPageWidth) {
            // Cuts the piece to the room from the paste column to the page edge: with XPage 79 and
            // c 75, five characters remain.
            const int room = std::max(editor.Scroller->XPage + 1 - c, 0);
            const std::string part = piece.Text().substr(0, static_cast<std::size_t>(room));
            PadTo(*target, index);
            target->InsertText(index, part, editor.InsertMode);
            result.right = c + static_cast<int>(part.size());
        } else if (block) {
            PadTo(*target, index);
            target->InsertText(index, piece.Text(), editor.InsertMode);
        } else if (j == 0) {
            PadTo(*target, index);
            // The text behind the paste point moves to a line of its own, and the last piece is
            // later put in front of it. Pasting "ab", "cd", "ef" at index 2 of "XYZ" gives "XYab",
            // "cd", "efZ".
            if (count > 1) {
                TTextLine tail(target->CopyRange(index, target->Length() - index));
                target->DeleteText(index, target->Length() - index);
                InsertLinesAt(editor, i + 1, std::move(tail));
                // The insertion may move the lines in memory, so the old pointer cannot be used
                // any more.
                target = editor.Line(i);
            }
            target->InsertText(index, piece.Text(), true);
            // Counts from 1: three characters put in at index 4 take places 5 to 7, and the right
            // edge is 8.
            result.right = index + piece.Length() + 1;
        } else if (j + 1 < count) {
            InsertLinesAt(editor, i, piece);
        } else {
            target->InsertText(0, piece.Text(), true);
            result.right = piece.Length() + 1;
        }
        editor.ElementsChanged();
        editor.RaiseLongestLine(editor.LineEndColumn(i));
        editor.SetModified(true);
    }
    // The loop can stop early at kLastPasteLine: five lines pasted at 16378 reach only 16379,
    // which becomes the bottom. A buffer with elements but no lines keeps the bottom computed at
    // the start.
    if (i - 1 < result.bottom && count > 0)
        result.bottom = std::max<LONG>(i - 1, l);
    if (!editor.TextOnly && !Elements.empty()) {
        // Overwriting clears the elements under the pasted area before the new ones arrive; done
        // later, it could take the new ones too. The pasted text stays because keepText is set.
        if (!editor.InsertMode)
            DeleteFrom(editor, &result, true, nullptr, true);
        std::unique_ptr<TPasteAdjuster> adjuster = editor.CreatePasteAdjuster();
        const int dy = l - Rect.top, dx = c - Rect.left;
        for (const auto& e : Elements) {
            // Each paste makes fresh copies, so the buffer keeps its own elements and can be
            // pasted again.
            auto copy = CopyElementThrough(*e, editor.Document.Factory(), &editor.Document);
            if (!copy)
                continue;
            // The middle lines of a stream are inserted whole from column 1, so their elements
            // keep their column. With Rect.left 5 and c 12, an element at column 20 goes to 27 in
            // a block but stays at 20 on a middle line.
            const bool shiftColumns = block || e->Y <= Rect.top || e->Y >= Rect.bottom;
            copy->X = std::max(e->X + (shiftColumns ? dx : 0), 1);
            copy->Y = std::max(e->Y + dy, 1);
            if (adjuster)
                adjuster->Adjust(*copy);
            // Taken before the move, because the document owns the element from the next line on.
            const TBlankElement* added = copy.get();
            editor.Document.AddElement(std::move(copy));
            editor.ElementsBottom(added);
            if (added->CountsInWidth())
                editor.RaiseLongestLine(added->X + added->Width);
            editor.SetModified(true);
        }
        editor.ElementsChanged();
    }
    editor.Document.PackLists();
    return result;
}

// -------------------------------------------------------- clipboard forms --

bool TSelectionBuffer::Write(TBaseStream& stream)
{
    // Read takes the fields in this same order and width, so the two methods have to change
    // together.
    for (LONG v : {Rect.left, Rect.top, Rect.right, Rect.bottom})
        stream.WriteValue<std::int16_t>(static_cast<std::int16_t>(v));
    stream.WriteValue<std::uint8_t>(Block ? 1 : 0);
    stream.WriteValue<std::uint8_t>(Mark);
    stream.WriteValue<std::uint16_t>(Edition);
    stream.WriteValue<std::uint16_t>(VersionIndex);
    stream.WriteValue<std::uint16_t>(static_cast<std::uint16_t>(Lines.size()));
    for (const TTextLine& line : Lines)
        line.Store(stream);
    stream.WriteValue<std::uint16_t>(static_cast<std::uint16_t>(Elements.size()));
    for (const auto& e : Elements)
        e->Store(stream);
    return stream.Status == StreamOk;
}

bool TSelectionBuffer::Read(TBaseStream& source, TFormElementFactory& factory)
{
    // The record is taken whole before any of it is believed.
    const std::int32_t size = source.Size() - source.Position();
    if (source.Status != StreamOk || size <= 0 || size > 0x100000)
        return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    for (std::int32_t at = 0; at < size;) {
        // The step is a 16-bit count, so the record comes in pieces of at most 0x8000 bytes:
        // 100000 bytes are three pieces of 32768 and one of 1696.
        const auto step = static_cast<std::uint16_t>(std::min<std::int32_t>(size - at, 0x8000));
        if (!source.ReadOk(bytes.data() + at, step))
            return false;
        at += step;
    }
    TByteStream stream(std::move(bytes));
    // Everything is parsed into a separate buffer, so that any return of false below leaves this
    // one untouched.
    TSelectionBuffer read;
    std::int16_t edges[4];
    for (std::int16_t& v : edges)
        v = stream.ReadInt16();
    read.Rect = RECT{edges[0], edges[1], edges[2], edges[3]};
    read.Block = stream.ReadByte() != 0;
    read.Mark = stream.ReadByte();
    read.Edition = stream.ReadWord();
    read.VersionIndex = stream.ReadWord();
    const std::uint16_t lineCount = stream.ReadWord();
    // A record with elements only may hold no lines; otherwise the count must match the
    // rectangle's height. Comparing it with the bytes left bounds the reserve below: 30 bytes can
    // hold at most 10 lines.
    if (stream.Status != StreamOk || read.Rect.top < 0 || read.Rect.left < 0 || read.Rect.right < 0 ||
        read.Rect.bottom < read.Rect.top ||
        (lineCount != 0 && lineCount != read.Rect.bottom - read.Rect.top + 1) ||
        lineCount > (stream.Size() - stream.Position()) / kLeastLineBytes)
        return false;
    read.Lines.reserve(lineCount);
    for (int i = 0; i < lineCount; ++i) {
        TTextLine line;
        if (!line.LoadInto(stream))
            return false;
        read.Lines.push_back(std::move(line));
    }
    const std::uint16_t elementCount = stream.ReadWord();
    if (stream.Status != StreamOk || elementCount > (stream.Size() - stream.Position()) / kLeastElementBytes)
        return false;
    for (int i = 0; i < elementCount; ++i) {
        // The temporary buffer is the owner while loading, because it already holds the format
        // answer from this record.
        std::unique_ptr<TBlankElement> element = factory.LoadElement(&read, stream, 0);
        if (!element || stream.Status != StreamOk || !PlausibleElement(*element))
            return false;
        // Ownership moves to this buffer now, since the temporary one is gone when the method
        // returns.
        element->Owner = this;
        read.Elements.push_back(std::move(element));
    }
    Clear();
    Rect = read.Rect;
    Block = read.Block;
    Mark = read.Mark;
    Edition = read.Edition;
    VersionIndex = read.VersionIndex;
    Lines = std::move(read.Lines);
    Elements = std::move(read.Elements);
    return true;
}

void TSelectionBuffer::WriteText(TBaseStream& stream, bool noFinalLineEnd)
{
    for (std::size_t j = 0; j < Lines.size(); ++j) {
        // The columns of the buffer's elements on this line, counted from
        // where the buffer line starts.
        const TElementMask own(Elements, static_cast<int>(Rect.top + static_cast<LONG>(j)));
        // With Rect.left 11 the shift is 10, so an element covering document column 15 marks
        // column 5 of the line. After ReadText left is 0 and the shift -1, which is why the loop
        // also tests for columns below 1.
        const int shift = LineStartColumn(j) - 1;
        TElementMask mask;
        for (int column = 1; column + shift <= TElementMask::Columns; ++column)
            if (column + shift >= 1 && own.IsCovered(column + shift))
                mask.Cells[static_cast<std::size_t>(column)] = TElementMask::Covered;
        // The blanks go into a copy, so the buffer's own line stays as it was for the next paste.
        TTextLine line = Lines[j];
        InsertCoveredBlanks(line, mask);
        if (line.Length() > 0)
            stream.Write(line.CStr(), static_cast<std::uint16_t>(line.Length()));
        if (j + 1 < Lines.size() || !noFinalLineEnd)
            stream.Write("\r\n", 2);
    }
    stream.WriteValue<std::uint32_t>(0);
}

bool TSelectionBuffer::ReadText(TBaseStream& stream, bool block)
{
    // Unlike Read, this empties the buffer first, so a stream without a line leaves it empty.
    Clear();
    Block = block;
    std::string text;
    bool end = false;
    std::size_t longest = 0;
    while (Lines.size() < static_cast<std::size_t>(kLastPasteLine) && !end && ReadStreamLine(stream, text, end)) {
        std::string expanded;
        for (char ch : text)
            if (ch == '\t')
                expanded.append(8, ' ');
            else
                expanded.push_back(ch);
        // Tabs are widened before the cut: 250 characters with two tabs among them become 264 and
        // are cut to 255.
        if (expanded.size() > kStreamLineLimit)
            expanded.resize(kStreamLineLimit);
        longest = std::max(longest, expanded.size());
        Lines.emplace_back(expanded);
    }
    if (Lines.empty())
        return false;
    if (block)
        for (TTextLine& line : Lines)
            PadTo(line, static_cast<int>(longest));
    // The rectangle starts at 0,0 because outside text has no place of its own. Three lines, the
    // longest of 12 characters, give right 12 and bottom 2.
    Rect = RECT{0, 0, static_cast<LONG>(longest), static_cast<LONG>(Lines.size()) - 1};
    return true;
}
