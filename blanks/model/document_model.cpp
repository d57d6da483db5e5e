// The universal editor's document: its data block, read and written.
#include "blanks/model/document_model.h"

#include <algorithm>

#include "blanks/editor/element_mask.h"
#include "core/stream_base.h"

// Writes a document as a marker text, a 16-bit line count, the lines, a 16-bit element count and
// the elements, and reads them back in the same order. Loading refuses a stream without the marker
// before it touches the document. Loaded lines go in front of those kept, while elements come from
// the factory and are sorted in by position. Afterwards the list of lines is given an empty line
// if it has none, and the longest line is worked out from lines and elements together.
const char* const kDataBlockMarker =
    " \xCB\xC2(w) : \xC4\xE0\xED\xED\xFB\xE5 \xF3\xED\xE8\xE2\xE5\xF0\xF1\xE0\xEB\xFC\xED\xEE\xE3\xEE "
    "\xF0\xE5\xE4\xE0\xEA\xF2\xEE\xF0\xE0 ";

TDocumentModel::TDocumentModel(std::unique_ptr<TFormElementFactory> factory)
    : factory_(factory ? std::move(factory) : std::make_unique<TUniEditorElementFactory>())
{
    Lines.emplace_back();
}

bool TDocumentModel::FormatInfo(int& edition, int& versionIndex) const
{
    edition = 0;
    versionIndex = 0;
    return false;
}

int TDocumentModel::StoreData(TBaseStream& stream)
{
    stream.WriteShort(ShortStr(kDataBlockMarker));
    stream.WriteInt16(static_cast<std::int16_t>(Lines.size()));
    for (size_t i = 0; i < Lines.size(); ++i) {
        TTextLine trimmed;
        // The line at IndexLine is stored from a trimmed copy and keeps its trailing blanks in
        // memory; the others are trimmed in place, so storing changes them.
        if (static_cast<int>(i) == IndexLine && Lines[i].TrimmedCopy(trimmed)) {
            trimmed.Store(stream);
            continue;
        }
        Lines[i].TrimEnd();
        Lines[i].Store(stream);
    }
    stream.WriteInt16(static_cast<std::int16_t>(Elements.size()));
    for (auto& element : Elements)
        element->Store(stream);
    SetModified(false);
    return 0;
}

int TDocumentModel::LoadData(TBaseStream& stream, bool keepExisting, std::uint8_t reloadFlag)
{
    ShortStr marker;
    if (!stream.ReadShort(marker) || marker.View() != kDataBlockMarker)
        return 1;
    if (!keepExisting)
        Clear();
    const std::int16_t lineCount = stream.ReadInt16();
    std::vector<TTextLine> read;
    for (int i = 0; i < lineCount; ++i) {
        TTextLine line;
        // A line that fails is left out.
        if (line.LoadInto(stream))
            read.push_back(std::move(line));
    }
    Lines.insert(Lines.begin(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    const std::int16_t elementCount = stream.ReadInt16();
    for (int i = 0; i < elementCount; ++i) {
        // An element that fails (its guard does not match, its record is
        // cut) leaves the stream inside its record: what follows cannot be
        // read, so the block fails rather than lose the element silently.
        auto element = factory_->LoadElement(this, stream, reloadFlag);
        if (!element)
            return 1;
        if (!IsStorableElementKind(element->Kind))
            return 1;
        AddElement(std::move(element));
    }
    PackLists();
    // Each line ends on the screen past the cells its elements cover.
    LongestLine = 0;
    // Lines count from 0 here but from 1 for the mask, hence i + 1.
    for (std::size_t i = 0; i < Lines.size(); ++i)
        LongestLine = std::max(LongestLine, static_cast<std::int32_t>(TElementMask(Elements, static_cast<int>(i) + 1)
                                                                          .EndColumn(Lines[i].Length())));
    for (const auto& element : Elements)
        if (element->CountsInWidth())
            LongestLine = std::max(LongestLine, element->X + element->Width);
    return 0;
}

void TDocumentModel::Clear()
{
    // Leaves no line at all, so PackLists has to run before the document is used again. Elements
    // that RemoveOnClear does not name stay.
    Lines.clear();
    std::erase_if(Elements, [this](const auto& element) { return !element || RemoveOnClear(*element); });
}

void TDocumentModel::PackLists()
{
    if (Lines.empty())
        Lines.emplace_back();
}

void TDocumentModel::AddElement(std::unique_ptr<TBlankElement> element)
{
    // Keeps the elements ordered by line, then column, which the search itself relies on. With
    // upper_bound an element at a taken position goes behind the earlier ones, so equal positions
    // keep their order of adding.
    const auto after = std::upper_bound(Elements.begin(), Elements.end(), element,
                                        [](const auto& a, const auto& b) {
                                            return a->Y != b->Y ? a->Y < b->Y : a->X < b->X;
                                        });
    Elements.insert(after, std::move(element));
}

void WriteEmptyBlankBody(TBaseStream& stream)
{
    // The same layout as StoreData writes, with one line of a single blank and no elements, so
    // LoadData can read it.
    stream.WriteShort(ShortStr(kDataBlockMarker));
    stream.WriteInt16(1);
    TTextLine(" ").Store(stream);
    stream.WriteInt16(0);
}
