// Element factories: whoever holds elements (the universal editor, the blank
// editor, the viewing machine) owns one factory and asks it to make a new
// element of a kind or to read the next element record from a stream; the
// factory decides which class is built.
//
//   kind  blank editor          viewing machine        universal editor
//   1     TFrameElement         TFrameElementView      plain element
//   2     TFieldElement         TFieldElementView      plain element
//   3     TPageBreakElement     (blank editor's)       plain element
//   4     TImageElement         (blank editor's)       plain element
//   6     TChartElement         TChartElementView*     plain element
//   7     TButtonElement        TButtonElementView     plain element
//   8     TCheckboxElement      TCheckboxElementView   plain element
//   other plain element         (blank editor's)       plain element
//
// *  The chart view gets its chart control when the viewing machine opens;
//    a recalculation keeps the chart views it has.
#pragma once

#include <cstdint>
#include <memory>

#include "blanks/model/blank_element.h"

class TBaseStream;

class TFormElementFactory {
public:
    virtual ~TFormElementFactory() = default;
    // The element read completely, the stream behind its record; nullptr
    // when the record cannot be read or the kind is refused. The option is
    // the holder's reload flag (1 while a viewing machine re-reads its blank).
    virtual std::unique_ptr<TBlankElement> LoadElement(TElementOwner* owner, TBaseStream& stream,
                                                       std::uint8_t option) = 0;
    // A new element of the kind with its defaults; nullptr for kinds the
    // factory does not make.
    virtual std::unique_ptr<TBlankElement> CreateElement(TElementOwner* owner, int kind, std::uint8_t option) = 0;
};

class TUniEditorElementFactory : public TFormElementFactory {
public:
    std::unique_ptr<TBlankElement> LoadElement(TElementOwner* owner, TBaseStream& stream,
                                               std::uint8_t option) override;
    std::unique_ptr<TBlankElement> CreateElement(TElementOwner* owner, int kind, std::uint8_t option) override;
};

class TBlankEditorElementFactory : public TFormElementFactory {
public:
    std::unique_ptr<TBlankElement> LoadElement(TElementOwner* owner, TBaseStream& stream,
                                               std::uint8_t option) override;
    std::unique_ptr<TBlankElement> CreateElement(TElementOwner* owner, int kind, std::uint8_t option) override;
};

class TViewerElementFactory : public TBlankEditorElementFactory {
public:
    std::unique_ptr<TBlankElement> LoadElement(TElementOwner* owner, TBaseStream& stream,
                                               std::uint8_t option) override;
    std::unique_ptr<TBlankElement> CreateElement(TElementOwner* owner, int kind, std::uint8_t option) override;
};

// The type name text of a kind (its string table text); empty for 5 and
// unknown kinds.
ShortStr ElementKindName(int kind);
