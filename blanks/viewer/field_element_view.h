// TFieldElementView: a field of a blank as the viewing machine shows it.
// It keeps the field's current value, gives an input field its in-place
// cell editor and an output field its display, turns the typed text into
// the value and back, complains about invalid entries and runs the field's
// pick actions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "accounting/typed_value.h"
#include "blanks/model/field_element.h"

class TViewerHost;
class TFieldCellEditor;
class TFieldValue;

class TFieldElementView : public TFieldElement {
public:
    TFieldElementView(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    ~TFieldElementView() override;

    // Named after the field (cut to 31 characters), typed by input type.
    std::unique_ptr<TTypedValue> Value;
    void* CallContext = nullptr;  // handed to the field's library calls
    bool AssignedFromOutside = false;
    bool MadeOutput = false;
    TFieldCellEditor* CellEditor = nullptr;  // the cell's window (owned by its parent window)
    TViewerHost* Host = nullptr;

    // The typed value's type by input type (0: none).
    ValueType FieldValueType() const;
    // The archive kind of the value; 0xFF when none is made.
    std::uint8_t FieldValueKindCode() const;
    std::string FieldName() const { return Source; }
    bool IsInput() const { return FieldKind == kFieldInput; }
    // Number 0, empty text, today, time 0.
    void ResetValue();

    // Input fields get a cell editor (its window created and shown) unless
    // attachLater; the current value is shown in it.
    bool AttachEditor(TViewerHost& host, bool attachLater);
    // Writes a field value into the cell's lines and commits it.
    bool ShowFieldValue(const TFieldValue& value);
    // The field value of the current typed value (nullptr for none).
    std::unique_ptr<TFieldValue> TypedFieldValue() const;
    // The cell's text into the value.
    bool CommitControl();
    bool EntryValid();
    // The complaint about an invalid entry; true when one was shown.
    bool ReportInvalid();

    // Picks (F2 and the pop-up button); true when a value was taken.
    bool RunPick();
    bool PickCalculator();
    bool PickDate();
    bool PickTime();
    bool PickAccount();
    bool PickDatabaseValue();
    bool CallFieldFunction();
};

// Whether the element is a field view.
TFieldElementView* AsFieldView(TBlankElement* element);
