// An element of a document as the page view places and draws it: its
// position (columns from 0 there, from 1 on the document), its extent and
// its print painting in the editor's print metrics. Value holders (fields)
// are drawn after the other elements of a page.
#pragma once

#include <cstdint>

#include "ui/universal_editor.h"

class TBlankElement;

class TPrintedElement : public IEditorElement {
public:
    explicit TPrintedElement(TBlankElement& element) : element_(element) {}
    POINT Position() override;
    SIZE Extent() override;
    std::uint8_t Kind() override;
    bool DrawnLate() override;
    bool MeetsPage(std::int32_t firstColumn, std::int32_t firstLine, std::int32_t lastLine,
                   std::int32_t endColumn) override;
    void DrawOnPage(HDC dc, IUniversalEditor& editor) override;
    const TBlankElement* Element() const { return &element_; }

private:
    TBlankElement& element_;
};
