// The filled blank's side of the exchange with its program.
#include "blanks/viewer/viewer_code_site.h"

#include "blanks/viewer/cell_entry_rules.h"
#include "blanks/viewer/control_views.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewing_machine.h"

// Carries values and check states between a blank's program and the element views of one viewing
// machine. A call that is handed an element first casts it to its view class and falls back to
// doing nothing, or to a default answer, when it is no such view. Reading first has the view take
// in what its control holds, and then asks the view. Writing sets the view, and an output's
// control is refreshed afterwards. The viewer is held by reference and must outlive this object.
TBlankModel& TViewerCodeSite::Blank() { return viewer_.Blank; }

std::string TViewerCodeSite::BlankFileName() { return viewer_.FileName; }

void TViewerCodeSite::FieldValue(TFieldElement& field, ValueBuffer& value, ValueType& type)
{
    auto* view = dynamic_cast<TFieldElementView*>(&field);
    // Value and type stay as the caller set them, so the caller has to start them off sensibly.
    if (!view || !view->Value)
        return;
    view->CommitControl();
    view->Value->GetValue(value, type);
}

void TViewerCodeSite::SetFieldValue(TFieldElement& field, const ValueBuffer& value, ValueType type)
{
    auto* view = dynamic_cast<TFieldElementView*>(&field);
    if (!view)
        return;
    if (view->IsInputField()) {
        if (view->SetValueText(value, type) && view->CellEditor)
            view->CellEditor->ShowTypedValue();
        return;
    }
    // The program hands an output its text; a number field shows it as a
    // number again (right-aligned, asterisks where it is too wide).
    long double number = 0;
    if (view->FieldValueType() == TypeNumber && IsStringKind(type) && ReadNumberText(value.Text.View(), number)) {
        ValueBuffer typed;
        typed.SetNumber(number);
        view->SetValueText(typed, TypeNumber);
    } else {
        view->SetValueText(value, type);
    }
    view->RefreshControl();
}

bool TViewerCodeSite::FieldTakesPart(const TFieldElement& field)
{
    const auto* view = dynamic_cast<const TFieldElementView*>(&field);
    // An element that is no field view takes part too; a field view drops out once either flag is
    // set.
    return !view || (!view->AssignedFromOutside && !view->MadeOutput);
}

bool TViewerCodeSite::CheckState(const TCheckboxElement& box)
{
    auto* view = dynamic_cast<TCheckboxElementView*>(const_cast<TCheckboxElement*>(&box));
    if (!view)
        return false;
    view->ReadControl();
    return view->CheckboxState();
}

void TViewerCodeSite::SetCheckState(TCheckboxElement& box, bool checked)
{
    if (auto* view = dynamic_cast<TCheckboxElementView*>(&box))
        view->SetCheckboxState(checked);
}

void TViewerCodeSite::RefreshElement(TBlankElement& element)
{
    if (TElementView* view = AsElementView(&element))
        view->RefreshControl();
    else if (viewer_.HWnd)
        InvalidateRect(viewer_.HWnd, nullptr, FALSE);
}
