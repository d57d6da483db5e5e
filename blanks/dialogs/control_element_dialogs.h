// The parameter dialogs of the blank editor's buttons and check boxes: the
// texts, the button's picture or the check box's variable, the element's
// own font and the event its click or change fires, with the handler of
// that event shown and reachable.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "blanks/elements/blank_event.h"
#include "ui/dialog.h"

class TComboField;
class TDisplayField;
class TInputField;

// Commands of the dialogs' buttons.
enum : std::uint16_t {
    cmControlFont = 45006,
    cmControlEvents = 1018,
    cmControlHandler = 1019,
    cmControlPicture = 1072,
};

// What the dialogs edit; Handler is set when the handler button closed
// the dialog (its source is to be opened).
struct TControlParams {
    std::string Name;         // button
    std::string Variable;     // check box
    int Declaration = 0;      // check box: 0 default, 1 local, 2 common
    std::string Text, Comment, EventName;
    std::string PictureFile;  // button
    bool Vertical = false;    // button: the picture above the caption
    LOGFONTA Font{};          // the element's own font, else the default
    LOGFONTA DefaultFont{};   // the editor's font for the kind
    std::optional<TBlankEvent> Handler;
    // The event names of the blank's buttons and check boxes, offered by
    // the events button.
    std::vector<std::string> ElementEventNames;
    bool EventsChanged = false;  // the events button changed the blank's list
};

class TControlParamsDialog : public TDialog {
public:
    TControlParamsDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                         std::uint8_t barKind, bool button, TControlParams& params, TBlankEventList* events);
    static TControlParamsDialog* Create(TWindowBase* parent, bool button, TControlParams& params,
                                        TBlankEventList* events);

    const bool Button;
    TControlParams& Params;
    TBlankEventList* Events;  // the blank's, nil without a blank

    TInputField* NameField = nullptr;  // the button's name, the check box's variable
    TComboField* Declaration = nullptr;
    TInputField* TextField = nullptr;
    TInputField* PictureField = nullptr;
    TComboField* Layout = nullptr;
    TInputField* CommentField = nullptr;
    TInputField* EventField = nullptr;
    TDisplayField* HandlerField = nullptr;

    bool BuildControls() override;
    void SetupControls() override;
    // The handler of the named event, the handler button and the layout
    // list follow the fields.
    void UpdateControls() override;
    void OnBarButton(std::uint16_t& command) override;
    void Ok(TMessage& msg) override;

private:
    TBlankEvent* CurrentEvent();
    void TakeFields();
};

// The font dialog over a font; true with the chosen one (tests answer in
// the user's place).
extern bool (*ControlFontChooser)(HWND owner, LOGFONTA& font);

// The handler's library source at its function (when the source tools
// are there).
void OpenControlHandler(const TBlankEvent& handler);

// True when confirmed; the params then hold the dialog's values.
bool RunControlParamsDialog(TWindowBase* parent, bool button, TControlParams& params, TBlankEventList* events);
