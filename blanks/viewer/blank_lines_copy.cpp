// What a running program adds to its open blank: single elements, and
// blocks of lines copied (from this blank or another one read unseen) with
// their fields renumbered per copy.
#include <algorithm>
#include <vector>

#include "blanks/editor/element_shifts.h"
#include "blanks/editor/selection_buffer.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/view_factory.h"
#include "blanks/viewer/viewing_machine.h"
#include "script/runtime/script_messages.h"

namespace {

// The source lines and elements of one copy, taken before anything is
// inserted: the source may be the blank itself, whose elements move.
struct TLineBlock {
    int FirstLine = 0;  // 0-based
    std::vector<TTextLine> Lines;
    struct TTaken {
        TBlankElement* Element;
        std::int32_t Y;
    };
    std::vector<TTaken> Fields;
    std::vector<TTaken> Others;
};

TLineBlock TakeBlock(TViewingMachine& source, int firstLine, int lineCount)
{
    TLineBlock block;
    block.FirstLine = std::max(firstLine - 1, 0);
    const auto& lines = source.Document.Lines;
    const int available = std::max(static_cast<int>(lines.size()) - block.FirstLine, 0);
    const int taken = std::min(lineCount, available);
    if (taken <= 0)
        return block;
    block.Lines.assign(lines.begin() + block.FirstLine, lines.begin() + block.FirstLine + taken);
    const int lo = block.FirstLine + 1, hi = lo + taken - 1;
    for (const auto& element : source.Document.Elements) {
        if (!element)
            continue;
        TBlankElement& e = *element;
        const bool within = e.Y >= lo && ElementBottomLine(e) <= hi;
        switch (e.Kind) {
        case kKindFrame:
        case kKindImage:
            if (within)
                block.Others.push_back({&e, e.Y});
            break;
        case kKindField: {
            auto* field = dynamic_cast<TFieldElementView*>(&e);
            if (field && field->Ident && within)
                block.Fields.push_back({&e, e.Y});
            break;
        }
        case kKindPageBreak:
            // A break right below the lines belongs to them.
            if (e.Y >= lo && e.Y <= hi + 1)
                block.Others.push_back({&e, e.Y});
            break;
        default: break;
        }
    }
    return block;
}

// An output field as a clone, an input field as an output field mirroring
// it; nil when the field cannot be copied.
std::unique_ptr<TBlankElement> CopyField(TViewingMachine& target, TFieldElementView& source)
{
    if (!source.IsInputField())
        return CopyElementThrough(source, target.Document.Factory(), &target.Document);
    auto copy = std::make_unique<TFieldElementView>(&target.Document, source.X, source.Y, source.Width, source.Height);
    if (!copy->MakeOutputCopy(source))
        return nullptr;
    return copy;
}

void InsertBlock(TViewingMachine& target, const TLineBlock& block, int firstNumber, int copies, int afterLine)
{
    const int count = static_cast<int>(block.Lines.size());
    int at = afterLine;
    // The page break that closes the previous copy stays where it is: the
    // next copy starts the new page.
    std::vector<TBlankElement*> closingBreaks;
    for (int i = 0; i < copies; ++i, at += count) {
        const std::int32_t number = std::max(1, firstNumber) + i;
        // Copies are made before the lines go in: the source may move.
        std::vector<std::unique_ptr<TBlankElement>> made;
        for (const auto& taken : block.Fields) {
            auto* source = static_cast<TFieldElementView*>(taken.Element);
            std::unique_ptr<TBlankElement> copy = CopyField(target, *source);
            if (!copy)
                continue;
            copy->Y = taken.Y + (at - block.FirstLine);
            auto* field = static_cast<TFieldElementView*>(copy.get());
            FieldSetIdent(*field, source->Ident->Name, number);
            made.push_back(std::move(copy));
        }
        for (const auto& taken : block.Others) {
            std::unique_ptr<TBlankElement> copy =
                CopyElementThrough(*taken.Element, target.Document.Factory(), &target.Document);
            if (!copy)
                continue;
            copy->Y = taken.Y + (at - block.FirstLine);
            made.push_back(std::move(copy));
        }
        auto& lines = target.Document.Lines;
        // After a line beyond the text: the text grows to reach it first.
        ExtendLinesTo(lines, at);
        const int insertAt = at;
        lines.insert(lines.begin() + insertAt, block.Lines.begin(), block.Lines.end());
        // Elements below move down; those spanning the place stretch, as
        // a framed table grows by its new rows.
        ShiftElements(target.Document.Elements, 0, insertAt + 1, skMoveAndStretch, count, 0, 0, 0);
        for (TBlankElement* pageBreak : closingBreaks)
            pageBreak->Y = insertAt + 1;
        closingBreaks.clear();
        for (auto& copy : made) {
            if (copy->Kind == kKindPageBreak && copy->Y == insertAt + count + 1)
                closingBreaks.push_back(copy.get());
            if (auto* field = dynamic_cast<TFieldElementView*>(copy.get()))
                field->AttachEditor(target, false);
            target.RaiseLongestLine(copy->X + copy->Width);
            target.Document.AddElement(std::move(copy));
        }
    }
}

}  // namespace

TBlankElement* TViewingMachine::AddElement(int kind, int column, int line, std::uint8_t extra)
{
    std::unique_ptr<TBlankElement> element =
        Document.Factory().CreateElement(&Document, kind, kind == kKindButton ? extra : 0);
    if (!element)
        return nullptr;
    element->X = column;
    element->Y = line;
    TBlankElement* added = element.get();
    Document.AddElement(std::move(element));
    ElementsBottom(added);
    RaiseLongestLine(added->X + added->Width);
    return added;
}

bool TViewingMachine::InsertBlankLines(const std::string& sourceFile, int firstLine, int lineCount, int firstNumber,
                                       int copies, int afterLine)
{
    if (lineCount <= 0 || copies <= 0)
        return true;
    auto copy = [&](TViewingMachine& source) {
        const TLineBlock block = TakeBlock(source, firstLine, lineCount);
        if (!block.Lines.empty())
            InsertBlock(*this, block, firstNumber, copies, std::max(afterLine, 0));
    };
    if (sourceFile.empty())
        copy(*this);
    else if (!RunOverBlank(sourceFile, [&](TBlankDocView& view, void*) { copy(view); }))
        return false;
    Document.PackLists();
    RebuildFieldIndex(false);
    // Keys that now occur twice go to the program's messages.
    for (const std::string& duplicate : DuplicateKeys)
        ReportMessage(Program(), ShortStr(duplicate), SeverityNote);
    return true;
}
