// What a running program does to its open blank: the title, field values
// by identifier, the focus, and the page settings lists of the script's
// system lists.
#include <algorithm>

#include "blanks/viewer/blank_events.h"
#include "blanks/viewer/blank_printing.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/editor/script_viewer_services.h"
#include "blanks/viewer/viewing_machine.h"
#include "script/runtime/script_module.h"
#include "script/runtime/system_variables.h"

// A longer text is cut to its first 255 characters. The caption update comes second, because the
// header must already hold the new title by then.
void TViewingMachine::SetTitle(const std::string& text)
{
    Blank.Header.Title.SetText(text.substr(0, 255));
    UpdateCaption();
}

bool TViewingMachine::FieldValueText(const std::string& identifier, std::int32_t number, std::string& text)
{
    // The lookup may give null, so an unknown identifier and number end in false with the text
    // left untouched.
    TFieldElementView* field = FieldIndexFind(identifier, number);
    return field && field->ValueText(text);
}

bool TViewingMachine::AssignFieldValue(const std::string& identifier, std::int32_t number, const ValueBuffer& value,
                                       ValueType type)
{
    // False covers two cases: no such field, and a field that refused the value or its type.
    TFieldElementView* field = FieldIndexFind(identifier, number);
    return field && field->AssignValue(value, type);
}

void TViewingMachine::FocusField(const std::string& identifier)
{
    const auto& list = Document.Elements;
    // No number is passed here, so when several input fields share the identifier, the first in
    // element order wins. Fields that take no input are passed over.
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto& element) {
        auto* field = AsFieldView(element.get());
        return field && field->IsInputField() && field->Ident && field->Ident->Name == identifier;
    });
    if (found != list.end())
        MoveCurrentTo(found->get());
    // Runs even when no field matched; the current element then stays where it was.
    StatusChanged();
}

// The handlers capture nothing and look the viewer up from the script context at each call, so
// they need installing only once for any number of open blanks. Where a handler returns a bool,
// false means that the context has no viewer.
void InstallViewerScriptServices()
{
    // The run's blank: the file (its name part is what scripts read) and
    // its title as the header text.
    SystemValueServices.BlankFile = [](TScriptContext* context, ShortStr& out) {
        TViewingMachine* viewer = ViewerOfScript(context);
        if (viewer)
            out = ShortStr(viewer->FileName);
        return viewer != nullptr;
    };
    SystemValueServices.BlankHeader = [](TScriptContext* context, ShortStr& out) {
        TViewingMachine* viewer = ViewerOfScript(context);
        if (viewer)
            out = ShortStr(BlankTitleText(viewer->Blank.Header));
        return viewer != nullptr;
    };
    SystemValueServices.SetViewingTitle = [](TScriptContext* context, const ShortStr& title) {
        // Without a viewer the title is dropped, as this handler has no result to report it with.
        if (TViewingMachine* viewer = ViewerOfScript(context))
            viewer->SetTitle(title.Str());
    };
    SystemListServices.GetPageSettings = [](TScriptContext* context, std::vector<std::string>& out) {
        TViewingMachine* viewer = ViewerOfScript(context);
        if (viewer)
            LoadPageSettings(*viewer, out);
        return viewer != nullptr;
    };
    SystemListServices.SetPageSettings = [](TScriptContext* context, std::vector<std::string>& lines) {
        TViewingMachine* viewer = ViewerOfScript(context);
        if (viewer)
            SavePageSettings(*viewer, lines);
        // Tells only that a viewer was there; whether any setting changed is not passed on.
        return viewer != nullptr;
    };
}

bool TViewingMachine::ShowBlankHelp(int context)
{
    const TBlankHeader& header = Blank.Header;
    // The hook is optional, so it is tested before the call. False here makes ShowHelp fall back
    // to the editor's help.
    if (!BlankOption(header, kBlankOptHelp) || header.HelpFile.empty() || !ViewerHooks.ShowHelp)
        return false;
    return ViewerHooks.ShowHelp(FileName, header.HelpFile, header.HelpTopic, context);
}

// With ctrl the blank's help is not even tried, because the condition stops at its first part.
void TViewingMachine::ShowHelp(bool ctrl)
{
    // F1 opens the blank's own help when it names one.
    if (ctrl || !ShowBlankHelp(0))
        TBlankEditor::ShowHelp(ctrl);
}
