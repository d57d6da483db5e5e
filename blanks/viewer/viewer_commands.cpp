// The viewing machine's commands around the filled blank: its setup
// program, its blank editor, the program's document font, the legal
// reference of its title and the exports to the office suite and XML.
#include "blanks/editor/blank_editor_openers.h"
#include "blanks/model/blank_header.h"
#include "blanks/viewer/blank_printing.h"
#include "blanks/viewer/element_view.h"
#include "blanks/viewer/viewing_machine.h"
#include "reports/account_window_shell.h"

namespace {

enum : std::uint16_t {
    kCmSetupProgram = 130,
    kCmEditBlank = 1011,
    kCmLegalReference = 50016,
    kCmCalcExport = 50020,
    kCmXmlExport = 50021,
    kCmWriterExport = 50023,
};
// The export kinds of the office export after Word (0) and Excel (1).
constexpr int kExportCalc = 2, kExportXml = 3, kExportWriter = 4;
// The export events: 0 text documents, 1 spreadsheets.
constexpr int kTextEvent = 0, kSpreadsheetEvent = 1;

bool SuiteAvailable() { return ViewerHooks.OfficeSuiteAvailable && ViewerHooks.OfficeSuiteAvailable(); }

void OfficeExport(TViewingMachine& viewer, int kind)
{
    if (PrintProgramHooks.OfficeExport)
        PrintProgramHooks.OfficeExport(viewer, kind);
}

bool LegalReferenceFor(const std::string& title)
{
    return AccountWindowShell.LegalRefPresent && AccountWindowShell.LegalRefPresent(ShortStr(title));
}

}  // namespace

bool TViewingMachine::HandleOwnCommand(std::uint16_t command)
{
    bool enabled = false;
    if (!OwnCommandEnabled(command, enabled))
        return false;
    if (!enabled)
        return true;
    const std::string title = BlankTitleText(Blank.Header);
    switch (command) {
    case kCmSetupProgram:
        if (ViewerHooks.RunSetupProgram)
            ViewerHooks.RunSetupProgram(HWnd, Blank.Header.SetupProgram, title);
        break;
    case kCmEditBlank: OpenBlankEditorWindow(FileName); break;
    case cmDefaultFont: UseDocumentFont(); break;
    case kCmLegalReference: OpenLegalReference(); break;
    // The blank's own export event goes first, told the suite's
    // application word as the standard export names it.
    case kCmCalcExport:
        if (!ExportEvent(kSpreadsheetEvent, "OPENOFFICE CALC "))
            OfficeExport(*this, kExportCalc);
        break;
    case kCmWriterExport:
        if (!ExportEvent(kTextEvent, "OPENOFFICE WRITER "))
            OfficeExport(*this, kExportWriter);
        break;
    case kCmXmlExport: OfficeExport(*this, kExportXml); break;
    default: break;
    }
    return true;
}

bool TViewingMachine::OwnCommandEnabled(std::uint16_t command, bool& enabled)
{
    switch (command) {
    case kCmSetupProgram:
        enabled = BlankOption(Blank.Header, kBlankOptSetup) && !Blank.Header.SetupProgram.empty();
        return true;
    case kCmEditBlank: enabled = !FileName.empty(); return true;
    case cmDefaultFont: {
        const HWND focus = GetFocus();
        enabled = HWnd && focus && (focus == HWnd || IsChild(HWnd, focus));
        return true;
    }
    case kCmLegalReference: enabled = LegalReferenceFor(BlankTitleText(Blank.Header)); return true;
    case kCmCalcExport: enabled = Calculated && SuiteAvailable(); return true;
    // Writer takes a filled blank only through the blank's own event.
    case kCmWriterExport: enabled = Calculated && SuiteAvailable() && HasExportEvent(kTextEvent); return true;
    case kCmXmlExport: enabled = Calculated; return true;
    default: return false;
    }
}

bool TViewingMachine::OpenLegalReference()
{
    const std::string title = BlankTitleText(Blank.Header);
    if (!LegalReferenceFor(title) || !AccountWindowShell.LegalRefOpen)
        return false;
    AccountWindowShell.LegalRefOpen(ShortStr(title));
    return true;
}

void TViewingMachine::UseDocumentFont()
{
    TBlankElement* former = CurrentElement;
    CurrentElement = nullptr;
    if (IsWindowVisible(HWnd))
        SetFocus(HWnd);
    SetEditorFont(false, true);
    // The bold cell font follows the new font.
    if (boldFont_) {
        DeleteObject(boldFont_);
        boldFont_ = nullptr;
    }
    SetModified(false);
    for (const auto& element : Document.Elements)
        if (TElementView* view = AsElementView(element.get()))
            view->RefreshControl();
    if (former)
        MoveCurrentTo(former);
    StatusChanged();
    InvalidateRect(HWnd, nullptr, TRUE);
    UpdateWindow(HWnd);
}
