// The parameters of buttons and check boxes through their dialogs.
#include <cstring>

#include "blanks/dialogs/control_element_dialogs.h"
#include "blanks/editor/universal_editor.h"
#include "blanks/elements/button_element.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/model/blank_model.h"

namespace {

// The editor's text font, bold for buttons; a system font without an editor.
LOGFONTA EditorFontOf(TWindowBase* parent, bool bold)
{
    LOGFONTA font{};
    // The cast also gives null for a null parent, so that case takes the system font too.
    if (auto* editor = dynamic_cast<TUniversalEditor*>(parent))
        font = editor->Font;
    else
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    if (bold)
        font.lfWeight = FW_BOLD;
    return font;
}

LOGFONTA FontOf(const TElementFont& own, const LOGFONTA& fallback)
{
    LOGFONTA font = fallback;
    // The record is the raw bytes of a LOGFONTA and replaces the fallback as a whole; no field of
    // the two is mixed.
    if (const TElementFont::Record* record = own.FontRecord())
        std::memcpy(&font, record->data(), sizeof font);
    return font;
}

// The fields that make a font: what the font dialog leaves in the others
// (width, precisions, pitch, bytes after the name) does not count.
bool SameFont(const LOGFONTA& a, const LOGFONTA& b)
{
    // The name comparison ends at the terminator or at LF_FACESIZE, so a name that fills the array
    // is not read past its end.
    return a.lfHeight == b.lfHeight && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           std::strncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

// The dialog's font, unless it is the editor's; the flag follows.
void TakeFont(TElementFont& own, std::uint8_t& flags, std::uint8_t ownFlag, const TControlParams& params)
{
    // A font equal to the default is not stored, so the element goes on following the editor's
    // font. For a button the default is bold: the same face and height in normal weight differs
    // from it and is kept as the button's own.
    if (SameFont(params.Font, params.DefaultFont)) {
        own.SetFontRecord(nullptr);
        flags = static_cast<std::uint8_t>(flags & ~ownFlag);
        return;
    }
    TElementFont::Record record{};
    std::memcpy(record.data(), &params.Font, sizeof params.Font);
    own.SetFontRecord(&record);
    flags |= ownFlag;
}

TBlankEventList* EventsOf(TElementOwner* owner)
{
    // An owner that is not a blank model, or no owner at all, gives null, and the dialog is then
    // run without an event list.
    auto* blank = dynamic_cast<TBlankModel*>(owner);
    return blank ? &blank->Events : nullptr;
}

std::vector<std::string> ElementEventNamesOf(TElementOwner* owner)
{
    auto* blank = dynamic_cast<TBlankModel*>(owner);
    return blank ? ElementEventNames(blank->Elements) : std::vector<std::string>();
}

// The events button changed the blank's events: the blank is modified even
// when the element's dialog is then cancelled.
bool RunDialogOf(TBlankElement& element, TWindowBase* parent, bool button, TControlParams& params)
{
    // Collected on every run, before the dialog opens, so the list includes the event names the
    // elements carry at that moment.
    params.ElementEventNames = ElementEventNamesOf(element.Owner);
    const bool confirmed = RunControlParamsDialog(parent, button, params, EventsOf(element.Owner));
    if (params.EventsChanged && element.Owner)
        element.Owner->SetModified(true);
    return confirmed;
}

// The texts both kinds have.
template <class Element>
void GiveTexts(const Element& element, TControlParams& params)
{
    params.Text = element.Text.Text();
    params.Comment = element.Comment.Text();
    params.EventName = element.EventName.Text();
}
// The reverse of GiveTexts, for an element type with Text, Comment and EventName. Both callers use
// it only after the dialog is confirmed.
template <class Element>
void TakeTexts(Element& element, const TControlParams& params)
{
    element.Text.SetText(params.Text);
    element.Comment.SetText(params.Comment);
    element.EventName.SetText(params.EventName);
}

void Finish(TBlankElement& element, TElementBounds& repaint, const TControlParams& params)
{
    if (element.Owner)
        element.Owner->SetModified(true);
    repaint = element.Bounds();
    // Opening the handler comes last, when the element already holds its new event name, the blank
    // is marked modified and the repaint bounds are set.
    if (params.Handler)
        OpenControlHandler(*params.Handler);
}

}  // namespace

// FontOf and TakeFont copy a whole LOGFONTA from and to a record with memcpy. If the sizes
// differed, a copy would run past one of them or leave part of it unfilled, so the build stops
// instead.
static_assert(sizeof(LOGFONTA) == TElementFont::kRecordSize);

// Copies the fields into the parameters, runs the dialog on them and copies them back only when it
// is confirmed. After a cancel the button's fields and the repaint bounds are as before.
bool TButtonElement::EditProperties(TWindowBase* parent, TElementBounds& repaint)
{
    TControlParams params;
    params.Name = Name.Text();
    GiveTexts(*this, params);
    // A name held without its flag bit is offered as no picture, in line with DrawContent, which
    // goes by the bit as well.
    params.PictureFile = (Flags & kFlagPicture) != 0 ? PictureFile.Text() : std::string();
    params.Vertical = (Flags & kFlagVertical) != 0;
    // Bold, because Paint draws a button without its own font in bold.
    params.DefaultFont = EditorFontOf(parent, true);
    params.Font = FontOf(Font, params.DefaultFont);
    if (!RunDialogOf(*this, parent, true, params))
        return false;
    Name.SetText(params.Name);
    TakeTexts(*this, params);
    // Trims the name and sets or clears the picture bit itself; the vertical bit is separate and
    // is set by the next statement.
    SetPictureFile(params.PictureFile);
    Flags = static_cast<std::uint8_t>(params.Vertical ? Flags | kFlagVertical : Flags & ~kFlagVertical);
    TakeFont(Font, Flags, kFlagOwnFont, params);
    Finish(*this, repaint, params);
    return true;
}

// Follows the same course as the button's dialog, with the variable and its scope in place of the
// name and picture, and with a default font whose weight is left as it is.
bool TCheckboxElement::EditProperties(TWindowBase* parent, TElementBounds& repaint)
{
    TControlParams params;
    params.Variable = Variable.Text();
    params.Declaration = Declaration();
    GiveTexts(*this, params);
    params.DefaultFont = EditorFontOf(parent, false);
    params.Font = FontOf(Font, params.DefaultFont);
    if (!RunDialogOf(*this, parent, false, params))
        return false;
    Variable.SetText(params.Variable);
    TakeTexts(*this, params);
    // Both scope bits go first. Otherwise a change from common to local would leave both set, and
    // Declaration would still answer common.
    Flags = static_cast<std::uint8_t>(Flags & ~(kFlagLocal | kFlagCommon));
    if (params.Declaration == 1)
        Flags |= kFlagLocal;
    else if (params.Declaration == 2)
        Flags |= kFlagCommon;
    TakeFont(Font, Flags, kFlagOwnFont, params);
    Finish(*this, repaint, params);
    return true;
}

std::vector<std::string> ElementEventNames(const std::vector<std::unique_ptr<TBlankElement>>& elements)
{
    std::vector<std::string> names;
    for (const auto& element : elements) {
        std::string name;
        if (const auto* button = dynamic_cast<const TButtonElement*>(element.get()))
            name = button->EventName.Text();
        else if (const auto* box = dynamic_cast<const TCheckboxElement*>(element.get()))
            name = box->EventName.Text();
        // Drops empty and all-space names, which includes elements of other kinds, as their name
        // stays empty. A name that is kept goes in untrimmed, and two elements naming the same
        // event give it twice.
        if (name.find_first_not_of(' ') != std::string::npos)
            names.push_back(name);
    }
    return names;
}
