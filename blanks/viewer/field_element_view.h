// TFieldElementView: a field of a blank as the viewing machine shows it.
// It keeps the field's current value, gives an input field its in-place
// cell editor and an output field its display, turns the typed text into
// the value and back, complains about invalid entries and runs the field's
// pick actions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <vector>

#include "accounting/typed_value.h"
#include "blanks/model/field_element.h"
#include "blanks/viewer/element_view.h"

class TViewerHost;
class TFieldCellEditor;
class TFieldElementView;
class TFieldValue;

// The text an output field paints, laid out over its rows.
class TFieldDisplay {
public:
    explicit TFieldDisplay(TFieldElementView& owner) : Owner(owner) {}
    TFieldElementView& Owner;
    std::string Text;  // at most 255 characters

    // From the value; a number wider than the field becomes asterisks.
    void UpdateText();
    // The rows as drawn: paragraphs at carriage returns, wrapped to the
    // field's width unless it has an own font or an orientation, at most
    // its height; numbers right-aligned.
    std::vector<std::string> Rows() const;
    // One row (from 1), a number padded with blanks on the left to W.
    std::string LineText(int row) const;
    // On paper (printing) a one-line field of a proportional own font keeps
    // its cells; a turned field draws turned, inside its rectangle.
    void Paint(HDC dc, const TCellMetrics& metrics, HFONT font, bool printing);
};

class TFieldElementView : public TFieldElement, public TElementView {
public:
    TFieldElementView(TElementOwner* owner, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    ~TFieldElementView() override;

    // Named after the field (cut to 31 characters), typed by input type.
    std::unique_ptr<TTypedValue> Value;
    void* CallContext = nullptr;  // handed to the field's library calls
    bool AssignedFromOutside = false;
    bool MadeOutput = false;
    TFieldCellEditor* CellEditor = nullptr;  // the cell's window (owned by its parent window)
    std::unique_ptr<TFieldDisplay> Display;  // output fields
    TViewerHost* Host = nullptr;

    // The typed value's type by input type (0: none).
    ValueType FieldValueType() const;
    // The archive kind of the value; 0xFF when none is made.
    std::uint8_t FieldValueKindCode() const;
    std::string FieldName() const { return Source; }
    bool IsInputField() const { return FieldKind == kFieldInput; }
    // Number 0, empty text, today, time 0.
    void ResetValue();

    // Input fields get a cell editor (its window created and shown) unless
    // attachLater; the current value is shown in it. Output fields get
    // their display.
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
    // The routine's answer becomes the value and is shown in the cell,
    // marked modified (its text selected when asked).
    bool TakeFunctionAnswer(const ValueBuffer& value, bool selectText);

    // ---- values from outside, output copies, printing and export
    // The display text of an output field; the committed value as text of
    // an input field.
    bool ValueText(std::string& text);
    // A value assigned by a script or the viewing machine, then shown.
    bool AssignValue(const ValueBuffer& value, ValueType type);
    // An input field keeps a value of its own type; an output field the
    // value formatted for its width.
    bool SetValueText(const ValueBuffer& value, ValueType type);
    // Turns this field into an output field mirroring another.
    bool MakeOutputCopy(TFieldElementView& other);
    // The field's row text laid over a line of the blank (line from 1).
    void OverlayLineText(std::string& lineText, int line);
    // The record's last value of the field's name and kind into the cell;
    // without one the value is reset and false answered.
    bool TakeArchiveValue(const TArchiveRecord& record);

    // ---- element view
    bool ExchangeValue(int direction, TArchiveRecord& record) override;
    void RefreshControl() override;
    bool TakeFocus() override;
    void RepaintControl() override;
    void TakeControlPosition() override;
    bool Changed() const override;
    void SetChanged(bool changed) override;

    // ---- drawing: output fields paint their text; printing follows the
    // field's printing option.
    void Paint(HDC dc, const TCellMetrics& screen) override;
    void PaintAux(HDC dc, const TCellMetrics& page) override;

private:
    // The cell's window goes (closed); the view forgets it.
    void CloseCellEditor();
    HFONT DisplayFont(HDC dc);
    HFONT ownFont_ = nullptr;
};

// Whether the element is a field view.
TFieldElementView* AsFieldView(TBlankElement* element);
