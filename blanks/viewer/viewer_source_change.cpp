// A filled blank whose source the blank editor saved: marked changed, and
// opened again on request (the editor activated this viewer, or the user
// agreed when asked).
#include "blanks/editor/blank_editor.h"
#include "blanks/viewer/field_cell_editor.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/message_box.h"
#include "core/res_text.h"

namespace {

constexpr std::uint16_t kTextSourceFile = 10128, kTextOfBlank = 10129, kTextReloadQuestion = 10130;

}  // namespace

bool TViewingMachine::SameSource(const std::string& fileName) const
{
    // Blanks of one name in other folders count as the same source.
    return !fileName.empty() && NamePart(fileName) == NamePart(FileName);
}

void TViewingMachine::SourceSaved(const std::string& fileName)
{
    if (!SameSource(fileName))
        return;
    SourceChanged = true;
    StatusChanged();
}

void TViewingMachine::SourceReloadRequest(const std::string& fileName)
{
    if (!SameSource(fileName))
        return;
    SourceChanged = false;
    StatusChanged();
    if (HWnd)
        PostMessageA(HWnd, kMsgViewerReopen, 0, 0);
}

bool TViewingMachine::AskReloadChanged()
{
    if (!SourceChanged)
        return false;
    SourceChanged = false;
    StatusChanged();
    const std::string question = LoadResString(kTextSourceFile).Str() + LoadResString(kTextOfBlank).Str() +
                                 BlankTitleText(Blank.Header) + LoadResString(kTextReloadQuestion).Str();
    if (!AskYesNo(this, question))
        return false;
    Reopen(false);
    return true;
}

TViewFrame* TViewingMachine::Reopen(bool refreshListCells)
{
    // This viewer goes with its frame once the close is taken: everything
    // the new one needs is copied first.
    TWindowBase* frame = Parent;
    TWindowBase* place = frame ? frame->Parent : nullptr;
    const std::string fileName = FileName;
    if (frame && frame->HWnd)
        PostMessageA(frame->HWnd, WM_CLOSE, 0, 0);
    TViewFrame* reopened = CreateForViewing(place, false, fileName);
    if (refreshListCells && reopened && reopened->Viewer())
        reopened->Viewer()->RefreshListCells();
    return reopened;
}

void TViewingMachine::RefreshListCells()
{
    ForEachStop([](TBlankElement& element) {
        TFieldElementView* field = AsFieldView(&element);
        if (field == nullptr || field->CellEditor == nullptr || field->CellEditor->HWnd == nullptr)
            return;
        field->CellEditor->ShowTypedValue();
        InvalidateRect(field->CellEditor->HWnd, nullptr, TRUE);
        UpdateWindow(field->CellEditor->HWnd);
    });
}
