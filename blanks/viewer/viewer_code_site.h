// What the blank's program reads and sets in a filled blank: the values of
// the viewing machine's field views and the states of its check boxes.
#pragma once

#include "blanks/code/blank_code_exchange.h"

class TViewingMachine;

class TViewerCodeSite : public TBlankCodeSite {
public:
    explicit TViewerCodeSite(TViewingMachine& viewer) : viewer_(viewer) {}

    TBlankModel& Blank() override;
    std::string BlankFileName() override;
    void FieldValue(TFieldElement& field, ValueBuffer& value, ValueType& type) override;
    void SetFieldValue(TFieldElement& field, const ValueBuffer& value, ValueType type) override;
    bool FieldTakesPart(const TFieldElement& field) override;
    bool CheckState(const TCheckboxElement& box) override;
    void SetCheckState(TCheckboxElement& box, bool checked) override;
    void RefreshElement(TBlankElement& element) override;

private:
    TViewingMachine& viewer_;
};
