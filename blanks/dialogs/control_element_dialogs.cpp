// The button and check box parameter dialogs.
#include "blanks/dialogs/control_element_dialogs.h"

#include <cstring>

#include "blanks/dialogs/events_dialog.h"
#include "blanks/dialogs/image_dialog.h"
#include "blanks/elements/image_element.h"
#include "core/list_nodes.h"
#include "core/res_text.h"
#include "core/std_fonts.h"
#include "ui/dialog_utils.h"
#include "ui/grid_controls.h"
#include "ui/input_fields.h"
#include "ui/list_fields.h"

namespace {

// One dialog class serves both the button and the check box element; the Button flag picks the
// size, the captions and the set of fields, and members of the other variant stay null.
// SetupControls copies TControlParams into the fields and TakeFields copies them back, while the
// font, the chosen handler and the changed-events mark are written to Params directly by the bar
// buttons. The event name ties the two groups together: CurrentEvent looks it up in the blank's
// event list, and the result decides the handler text and the handler button.
// RunControlParamsDialog wraps this around a working copy.
enum : std::uint16_t {
    kTextButtonTitle = 10419,
    kTextCheckboxTitle = 10422,
    kTextControlGeneral = 10396,
    kTextName = 10321,
    kTextControlVariable = 10050,
    kTextControlDeclare = 10450,
    kTextDeclareDefault = 10451,
    kTextDeclareLocal = 10452,
    kTextDeclareCommon = 10453,
    kTextText = 10414,
    kTextPicture = 10479,
    kTextBrowse = 10199,
    kTextLayout = 10481,
    kTextLayoutLeft = 10482,
    kTextLayoutTop = 10483,
    kTextComment = 10051,
    kTextClick = 10420,
    kTextChange = 10423,
    kTextControlEventName = 10415,
    kTextHandler = 10416,
    kTextNoHandler = 10417,
    kTextEvents = 10413,
    kTextFont = 15097,
    kTextControlGoToHandler = 15262,
};
constexpr int kControlTextLimit = 255;
bool RunFontDialog(HWND owner, LOGFONTA& font) { return ChooseFontDialog(owner, CF_SCREENFONTS | CF_PRINTERFONTS, font); }

std::string Field(TInputField* field) { return field ? field->GetText().Str() : std::string(); }
// Cuts the text to the 255 characters a ShortStr can hold. A null field is skipped, which lets
// SetupControls name the fields of both variants without asking which one is built.
void SetField(TInputField* field, const std::string& text)
{
    if (field)
        field->SetText(ShortStr(std::string_view(text).substr(0, kControlTextLimit)));
}

// A missing list, a list without a window and a list without a selection all count as the first
// item, so the callers need no error case.
int Selection(TComboField* list)
{
    const LRESULT index = list && list->HWnd ? SendMessageA(list->HWnd, CB_GETCURSEL, 0, 0) : CB_ERR;
    return index == CB_ERR ? 0 : static_cast<int>(index);
}

}  // namespace

// The font button calls through this pointer, so another chooser can be put in its place; while it
// is null the button changes nothing.
bool (*ControlFontChooser)(HWND owner, LOGFONTA& font) = &RunFontDialog;

TControlParamsDialog::TControlParamsDialog(TWindowBase* parent, const char* templateName, int width, int height,
                                           const char* title, std::uint8_t barKind, bool button,
                                           TControlParams& params, TBlankEventList* events)
    : TDialog(parent, templateName, width, height, title, barKind), Button(button), Params(params), Events(events)
{
}

TControlParamsDialog* TControlParamsDialog::Create(TWindowBase* parent, bool button, TControlParams& params,
                                                   TBlankEventList* events)
{
    const std::string title = ResText(button ? kTextButtonTitle : kTextCheckboxTitle);
    return TDialog::CreateBuilt<TControlParamsDialog>(parent, 57, button ? 18 : 15, title.c_str(), bkBottom, button,
                                                      params, events);
}

bool TControlParamsDialog::BuildControls()
{
    // The general group, then the event group below it.
    const int eventsTop = Button ? 12 : 9;
    auto* general = TGroupFrame::Create(this, ResText(kTextControlGeneral).c_str(), 1, 1, 55, eventsTop - 1);
    auto* event = TGroupFrame::Create(this, ResText(Button ? kTextClick : kTextChange).c_str(), 1, eventsTop, 55, 6);
    if (!general || !event || !AddControl(general, nullptr))
        return false;
    // A button gets a picture and a layout but no Declaration; a check box gets a Declaration but
    // leaves PictureField and Layout null. Code shared by both has to allow for these nulls.
    if (Button) {
        NameField = new (std::nothrow) TInputField(this, 3, 3, 50, 1, kControlTextLimit);
        TextField = new (std::nothrow) TInputField(this, 3, 5, 50, 1, kControlTextLimit);
        PictureField = new (std::nothrow) TInputField(this, 3, 7, 39, 1, kControlTextLimit);
        Layout = TComboField::CreateDropDownList(this, 3, 9, ResTextList({kTextLayoutLeft, kTextLayoutTop}));
        CommentField = new (std::nothrow) TInputField(this, 3, 11, 50, 1, kControlTextLimit);
        if (!NameField || !TextField || !PictureField || !Layout || !CommentField ||
            !AddControl(NameField, ResText(kTextName).c_str()) || !AddControl(TextField, ResText(kTextText).c_str()) ||
            !AddControl(PictureField, ResText(kTextPicture).c_str()) ||
            !AddGridButton(43, 7, 12, 1, ResText(kTextBrowse).c_str(), cmControlPicture) ||
            !AddControl(Layout, ResText(kTextLayout).c_str()) || !AddControl(CommentField, ResText(kTextComment).c_str()))
            return false;
    } else {
        // The same member holds the variable's name here and the element's name for a button;
        // SetupControls and TakeFields choose between Params.Variable and Params.Name accordingly.
        NameField = new (std::nothrow) TInputField(this, 3, 3, 32, 1, kControlTextLimit);
        Declaration = TComboField::CreateDropDownList(
            this, 38, 3, ResTextList({kTextDeclareDefault, kTextDeclareLocal, kTextDeclareCommon}));
        TextField = new (std::nothrow) TInputField(this, 3, 5, 50, 1, kControlTextLimit);
        CommentField = new (std::nothrow) TInputField(this, 3, 7, 50, 1, kControlTextLimit);
        if (!NameField || !Declaration || !TextField || !CommentField ||
            !AddControl(NameField, ResText(kTextControlVariable).c_str()) ||
            !AddControl(Declaration, ResText(kTextControlDeclare).c_str()) || !AddControl(TextField, ResText(kTextText).c_str()) ||
            !AddControl(CommentField, ResText(kTextComment).c_str()))
            return false;
    }
    // The event fields are common to both variants and placed relative to eventsTop. The input is
    // limited to the length an event name may have, and the handler below it is display only.
    EventField = new (std::nothrow) TInputField(this, 3, eventsTop + 2, 50, 1, TBlankEvent::kNameLimit);
    HandlerField = TDisplayField::Create(this, "", 3, eventsTop + 4, 50);
    return EventField && HandlerField && AddControl(event, nullptr) &&
           AddControl(EventField, ResText(kTextControlEventName).c_str()) &&
           AddControl(HandlerField, ResText(kTextHandler).c_str()) && AddStandardButtons(sbOk | sbCancel) &&
           AddBarButton(ResText(kTextFont).c_str(), cmControlFont, 0) != nullptr &&
           AddBarButton(ResText(kTextEvents).c_str(), cmControlEvents, 0) != nullptr &&
           AddBarButton(ResText(kTextControlGoToHandler).c_str(), cmControlHandler, 0) != nullptr;
}

void TControlParamsDialog::SetupControls()
{
    TDialog::SetupControls();
    SetField(NameField, Button ? Params.Name : Params.Variable);
    SetField(TextField, Params.Text);
    SetField(PictureField, Params.PictureFile);
    SetField(CommentField, Params.Comment);
    SetField(EventField, Params.EventName);
    if (Layout && Layout->HWnd)
        SendMessageA(Layout->HWnd, CB_SETCURSEL, Params.Vertical ? 1 : 0, 0);
    // A declaration outside 0 to 2 is shown as the default item, and OK then stores 0 in its
    // place.
    if (Declaration && Declaration->HWnd)
        SendMessageA(Declaration->HWnd, CB_SETCURSEL, Params.Declaration >= 0 && Params.Declaration <= 2 ? Params.Declaration : 0, 0);
    UpdateControls();
}

// Searches afresh on each call and keeps no pointer, since the events dialog can replace the list
// between two calls. An empty name or a missing list means no event.
TBlankEvent* TControlParamsDialog::CurrentEvent()
{
    const std::string name = Field(EventField);
    return Events && !name.empty() ? FindBlankEvent(name, *Events) : nullptr;
}

void TControlParamsDialog::UpdateControls()
{
    TDialog::UpdateControls();
    if (!HandlerField || !HandlerField->HWnd)
        return;
    const TBlankEvent* event = CurrentEvent();
    std::string shown = ResText(kTextNoHandler);
    // Library "Tax" and function "Sum" are shown as ["Tax"].Sum. The text is cut at 50 characters,
    // the width of the display field.
    if (event)
        shown = ("[\"" + event->Library + "\"]." + event->Function).substr(0, 50);
    HandlerField->SetText(shown.c_str());
    // Without a matching event there is nothing to go to, so the button is greyed.
    if (TDialogButton* handler = BarButtonWithCommand(cmControlHandler))
        EnableControl(handler, event != nullptr);
    // The layout places a picture beside or above the text, so it is enabled only when the picture
    // name has something other than spaces.
    if (Layout)
        EnableControl(Layout, Field(PictureField).find_first_not_of(' ') != std::string::npos);
}

void TControlParamsDialog::OnBarButton(std::uint16_t& command)
{
    switch (command) {
    case cmControlFont: {
        // The chooser works on a copy, so a cancelled choice leaves the element's font as it was.
        LOGFONTA font = Params.Font;
        if (ControlFontChooser && ControlFontChooser(HWnd, font))
            Params.Font = font;
        break;
    }
    case cmControlEvents: {
        if (!Events)
            break;
        const std::string name = Field(EventField);
        std::string chosen;
        // The call has two separate results: its answer tells that the list was changed, and
        // chosen carries a picked event name. EventsChanged is only set here and not cleared, so a
        // second visit without changes keeps the mark of the first.
        if (EditBlankEventsOffering(this, Params.ElementEventNames, name, &chosen, *Events))
            Params.EventsChanged = true;
        // An empty choice keeps the typed name, and picking the same name again leaves the field
        // alone.
        if (!chosen.empty() && chosen != name) {
            SetField(EventField, chosen.substr(0, TBlankEvent::kNameLimit));
            Relayout();
        }
        break;
    }
    case cmControlHandler:
        if (const TBlankEvent* event = CurrentEvent()) {
            // The event is copied because the pointer leads into the list. This path ends the
            // dialog without going through Ok, so TakeFields has to run here, or the edits would
            // be lost although the result is IDOK.
            Params.Handler = *event;
            TakeFields();
            EndModal(IDOK);  // confirmed: the handler's source opens after it
            return;
        }
        break;
    case cmControlPicture: {
        const std::string name = Field(PictureField);
        const std::string folder = BlankImagesFolderSource ? BlankImagesFolderSource().Str() : std::string();
        // The chooser starts at the present picture, or at the images folder when the name is
        // empty or only spaces. Without a folder source the folder is an empty text.
        const std::string start = name.find_first_not_of(' ') != std::string::npos ? ImageFullPath(name) : folder;
        std::string chosen;
        if (ChooseImageFile && ChooseImageFile(HWnd, ButtonPictureRequest(), start, chosen)) {
            // The chosen path goes through ImagePathInFolder with the same folder, and the field
            // gets the form that it returns.
            SetField(PictureField, ImagePathInFolder(chosen, folder));
            Relayout();
        }
        break;
    }
    default: TDialog::OnBarButton(command); break;
    }
}

void TControlParamsDialog::TakeFields()
{
    (Button ? Params.Name : Params.Variable) = Field(NameField);
    Params.Text = Field(TextField);
    Params.Comment = Field(CommentField);
    Params.EventName = Field(EventField);
    // Reads just the members of the variant shown; the other variant's members keep the values
    // they came with. Item 1 of the layout list is the top layout, stored as Vertical.
    if (Button) {
        Params.PictureFile = Field(PictureField);
        Params.Vertical = Selection(Layout) == 1;
    } else {
        Params.Declaration = Selection(Declaration);
    }
}

void TControlParamsDialog::Ok(TMessage& msg)
{
    TakeFields();
    TDialog::Ok(msg);
}

// Opens the source of the event that the handler button copied into Params.Handler; while the
// opener is not set, nothing happens.
void OpenControlHandler(const TBlankEvent& handler)
{
    if (OpenLibraryFunction)
        OpenLibraryFunction(handler.Library, handler.Function);
}

bool RunControlParamsDialog(TWindowBase* parent, bool button, TControlParams& params, TBlankEventList* events)
{
    // The dialog refers to this copy and writes to it even before OK, for instance from the font
    // button, so cancelling leaves the caller's other values untouched.
    TControlParams working = params;
    TControlParamsDialog* dialog = TControlParamsDialog::Create(parent, button, working, events);
    const bool confirmed = dialog && ExecDialogConfirmed(dialog, nullptr);
    // The events dialog replaced the blank's list whether this one is
    // confirmed or not.
    params.EventsChanged = working.EventsChanged;
    if (!confirmed)
        return false;
    // Handler returns with the rest. A plain OK passes on the value it came in with, so a caller
    // that wants to know whether the handler button was used must start with an empty one.
    params = working;
    return true;
}
