// Element factories: dispatch by kind.
#include "blanks/elements/element_factory.h"

#include "blanks/viewer/chart_element_view.h"
#include "blanks/viewer/control_views.h"
#include "blanks/viewer/field_element_view.h"

#include "blanks/elements/button_element.h"
#include "blanks/elements/chart_element.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/elements/frame_element.h"
#include "blanks/elements/image_element.h"
#include "blanks/elements/page_break_element.h"
#include "blanks/model/blank_texts.h"
#include "blanks/model/field_element.h"
#include "core/res_text.h"
#include "core/stream_base.h"

namespace {

// Reads the kind of the record ahead and puts the stream back.
std::int16_t PeekKind(TBaseStream& stream)
{
    // The position is taken before the read, because the loader chosen afterwards reads the record
    // from its start, kind included. Without the seek back it would begin two bytes late.
    const std::int32_t at = stream.Position();
    const std::int16_t kind = stream.ReadInt16();
    stream.Seek(at);
    return kind;
}

// Takes over a freshly built element and lets it read itself. When Load fails, the unique_ptr
// destroys the half-read element and the caller gets nullptr; the stream is not put back here.
template <class T>
std::unique_ptr<TBlankElement> LoadAs(std::unique_ptr<T> element, TBaseStream& stream)
{
    if (!element->Load(stream))
        return nullptr;
    return element;
}

}  // namespace

// The kind in the record plays no part in the choice of class. This also serves as the fallback of
// the blank editor's factory, so a record of kind 5 still becomes a plain element there.
std::unique_ptr<TBlankElement> TUniEditorElementFactory::LoadElement(TElementOwner* owner, TBaseStream& stream,
                                                                     std::uint8_t /*option*/)
{
    // Every record is read as a plain element, whatever its kind.
    auto element = std::make_unique<TBlankElement>(owner, 0, 0, 0, 0);
    if (!element->LoadRecord(stream))
        return nullptr;
    return element;
}

// Stricter than LoadElement: any kind can be read as a plain element, but only kKindPlain can be
// made new. The new element starts at cell (0, 0), 10 wide and 1 high.
std::unique_ptr<TBlankElement> TUniEditorElementFactory::CreateElement(TElementOwner* owner, int kind,
                                                                       std::uint8_t /*option*/)
{
    if (kind != kKindPlain)
        return nullptr;
    return std::make_unique<TBlankElement>(owner, 0, 0, 10, 1);
}

// Peeks at the kind, builds the matching class at position zero and hands it the stream, which
// stands at the start of the record again. A new kind needs its case both here and in
// CreateElement.
std::unique_ptr<TBlankElement> TBlankEditorElementFactory::LoadElement(TElementOwner* owner, TBaseStream& stream,
                                                                       std::uint8_t option)
{
    const std::int16_t kind = PeekKind(stream);
    // The status is tested before the switch, since a kind from a failed read would pick a class
    // at random.
    if (stream.Status != StreamOk)
        return nullptr;
    switch (kind) {
    case kKindFrame: return LoadAs(std::make_unique<TFrameElement>(owner, 0, 0, 0, 0), stream);
    case kKindField: return LoadAs(std::make_unique<TFieldElement>(owner, 0, 0, 0, 0), stream);
    case kKindPageBreak: return LoadAs(std::make_unique<TPageBreakElement>(owner, 0), stream);
    case kKindImage: return LoadAs(std::make_unique<TImageElement>(owner, 0, 0), stream);
    case kKindChart: return LoadAs(std::make_unique<TChartElement>(owner, 0, 0, 0, 0), stream);
    case kKindButton: return LoadAs(std::make_unique<TButtonElement>(owner, 0, 0, 0, 0), stream);
    case kKindCheckbox: return LoadAs(std::make_unique<TCheckboxElement>(owner, 0, 0, 0, 0), stream);
    // The universal factory holds no state, so a temporary one is enough. The peek has been
    // undone, so it finds the whole record ahead.
    default: return TUniEditorElementFactory().LoadElement(owner, stream, option);
    }
}

// An unknown kind gives nullptr here, while LoadElement reads it as a plain element. Callers must
// be ready for nullptr.
std::unique_ptr<TBlankElement> TBlankEditorElementFactory::CreateElement(TElementOwner* owner, int kind,
                                                                         std::uint8_t option)
{
    switch (kind) {
    case kKindPlain: return TUniEditorElementFactory().CreateElement(owner, kind, option);
    case kKindFrame: return std::make_unique<TFrameElement>(owner, 0, 0, 10, 1);
    case kKindField: return std::make_unique<TFieldElement>(owner, 0, 0, 10, 1);
    case kKindPageBreak: return std::make_unique<TPageBreakElement>(owner, 0);
    // Images are built from a position alone, without the 10 by 1 starting size that frames and
    // fields are given.
    case kKindImage: return std::make_unique<TImageElement>(owner, 0, 0);
    case kKindChart:
        return std::make_unique<TChartElement>(owner, 0, 0, TChartElement::kNewWidth, TChartElement::kNewHeight);
    // Their default texts need the owner's counters (without an owner,
    // nothing is made).
    case kKindButton: return owner ? std::make_unique<TButtonElement>(owner, 0, 0, 10, 1) : nullptr;
    case kKindCheckbox: return owner ? std::make_unique<TCheckboxElement>(owner, 0, 0, 10, 1) : nullptr;
    default: return nullptr;
    }
}

// Swaps in the view classes for five kinds and leaves the others to the blank editor's factory.
// The order matters: a view kind that slipped through to the base would come back as the editor's
// class.
std::unique_ptr<TBlankElement> TViewerElementFactory::LoadElement(TElementOwner* owner, TBaseStream& stream,
                                                                  std::uint8_t option)
{
    const std::int16_t kind = PeekKind(stream);
    if (stream.Status != StreamOk)
        return nullptr;
    switch (kind) {
    case kKindFrame: return LoadAs(std::make_unique<TFrameElementView>(owner, 0, 0, 0, 0), stream);
    case kKindField: {
        // LoadAs returns the base type, hence the cast below. After a failed load the pointer is
        // null, the cast of null gives null, ResetValue is skipped and nullptr goes back to the
        // caller.
        auto field = LoadAs(std::make_unique<TFieldElementView>(owner, 0, 0, 0, 0), stream);
        if (auto* view = dynamic_cast<TFieldElementView*>(field.get()))
            view->ResetValue();  // typed by the input type just read
        return field;
    }
    case kKindButton: return LoadAs(std::make_unique<TButtonElementView>(owner, 0, 0, 0, 0), stream);
    case kKindCheckbox: return LoadAs(std::make_unique<TCheckboxElementView>(owner, 0, 0, 0, 0), stream);
    case kKindChart: return LoadAs(std::make_unique<TChartElementView>(owner, 0, 0, 0, 0), stream);
    // The base peeks at the kind a second time, which works only because PeekKind left the stream
    // at the start of the record.
    default: return TBlankEditorElementFactory::LoadElement(owner, stream, option);
    }
}

// Kinds without a view class go to the base, so plain elements, page breaks and images are the
// same in editor and viewer. Buttons and check boxes need an owner here too.
std::unique_ptr<TBlankElement> TViewerElementFactory::CreateElement(TElementOwner* owner, int kind,
                                                                    std::uint8_t option)
{
    switch (kind) {
    case kKindFrame: return std::make_unique<TFrameElementView>(owner, 0, 0, 10, 1);
    case kKindField: return std::make_unique<TFieldElementView>(owner, 0, 0, 10, 1);
    case kKindButton: return owner ? std::make_unique<TButtonElementView>(owner, 0, 0, 10, 1) : nullptr;
    case kKindCheckbox: return owner ? std::make_unique<TCheckboxElementView>(owner, 0, 0, 10, 1) : nullptr;
    // The starting size is written out here, so a change of TChartElement's kNewWidth or
    // kNewHeight does not reach chart views.
    case kKindChart: return std::make_unique<TChartElementView>(owner, 0, 0, 15, 7);
    default: return TBlankEditorElementFactory::CreateElement(owner, kind, option);
    }
}

// A kind added to the factories needs a case here too, or its name comes out empty.
ShortStr ElementKindName(int kind)
{
    switch (kind) {
    case kKindPlain: return LoadResString(kTextPlainElement);
    case kKindFrame: return LoadResString(kTextFrame);
    case kKindField: return LoadResString(kTextField);
    case kKindPageBreak: return LoadResString(kTextPageBreak);
    case kKindImage: return LoadResString(kTextImage);
    case kKindChart: return LoadResString(kTextChart);
    case kKindButton: return LoadResString(kTextButton);
    case kKindCheckbox: return LoadResString(kTextCheckbox);
    default: return ShortStr();
    }
}
