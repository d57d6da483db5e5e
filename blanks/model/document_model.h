// TDocumentModel: the headless universal-editor document, page text lines
// with positioned elements over them, and its data block (block 2 of a
// binary blank file), little-endian, no padding:
//
//   marker         length byte 41, " ЛВ(w) : Данные универсального редактора "
//   line count N   int16 (0 or less reads no line)
//   N lines        TTextLine stored form (int16 n, n bytes, nul)
//   element count  int16 (0 or less reads no element)
//   M elements     element records (blank_element.h), kind first
//
// Element kinds accepted on reading: 1 to 4 and 6 to 8. The editor window
// wraps this model; the model owns the lists.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "blanks/elements/element_factory.h"
#include "blanks/model/blank_element.h"
#include "blanks/model/text_line.h"

class TBaseStream;

extern const char* const kDataBlockMarker;   // 41 characters

class TDocumentModel : public TElementOwner {
public:
    std::vector<TTextLine> Lines;
    std::vector<std::unique_ptr<TBlankElement>> Elements;
    // The caret's line (0-based): stored without trailing blanks while the
    // document keeps them, so that the caret keeps its place.
    int IndexLine = -1;
    std::int32_t LongestLine = 0;
    bool Modified = false;

    // The plain universal editor's factory unless another is given.
    explicit TDocumentModel(std::unique_ptr<TFormElementFactory> factory = nullptr);

    TFormElementFactory& Factory() { return *factory_; }

    // The plain universal editor keeps no guards.
    bool FormatInfo(int& edition, int& versionIndex) const override;
    void SetModified(bool modified) override { Modified = modified; }

    // Answers 0.
    int StoreData(TBaseStream& stream);
    // 0 success, 1 failure (wrong marker, a kind outside 1-4 and 6-8). With keepExisting the read lines go in front
    // of the present ones.
    int LoadData(TBaseStream& stream, bool keepExisting, std::uint8_t reloadFlag = 0);

    // All lines go, and every element RemoveOnClear accepts.
    void Clear();
    // Whether Clear removes the element: always here; a document that keeps
    // some of its elements through a re-read says which.
    virtual bool RemoveOnClear(const TBlankElement& /*element*/) const { return true; }
    // At least one line remains.
    void PackLists();
    // Keeps the list ordered by line, then column (stable).
    void AddElement(std::unique_ptr<TBlankElement> element);

private:
    std::unique_ptr<TFormElementFactory> factory_;
};

// The data block of a new blank: the marker, one line " ", no elements.
void WriteEmptyBlankBody(TBaseStream& stream);
