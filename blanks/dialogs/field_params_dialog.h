// The field parameters dialog of the blank editor: input or output, the
// variable or expression, identifier, comment, input type and size,
// decimals, rotation, the value source of an input, options, and for an
// output field its own font. Controls switch on and off by the kind and the
// input type; an identifier another field uses is refused on OK.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ui/color_chooser.h"
#include "ui/dialog.h"

class TButtonGroup;
class TComboField;
class TGridCheckBox;
class TInputField;
class TNumberField;
class TSourceNameField;
class TFieldElement;

// Dialog input type items, in list order.
enum : std::uint16_t {
    kTypeItemString = 0,
    kTypeItemNumber = 1,
    kTypeItemDate = 2,
    kTypeItemTime = 3,
    kTypeItemAccount = 4,
    kTypeItemDbf = 5,
    kTypeItemFunction = 6,
};

// Option bits of the dialog's options group.
enum : std::uint16_t {
    kFieldOptPrinted = 0x001,
    kFieldOptLastLevel = 0x002,
    kFieldOptBold = 0x004,
    kFieldOptNullPad = 0x008,
    kFieldOptRefresh = 0x010,
    kFieldOptReload = 0x020,
    kFieldOptReread = 0x040,
    kFieldOptNoValidation = 0x080,
    kFieldOptCommentAsTitle = 0x100,
    kFieldOptButtonAlways = 0x200,
};

enum : std::uint16_t { cmFieldFont = 45006, cmFieldColours = 1028, cmGoToSourceFunction = 1019 };

#pragma pack(push, 1)
// Texts are length-prefixed (a length byte, then up to 255 characters).
struct TFieldParamsRecord {
    char Variable[256] = {};
    std::uint16_t Decl = 0;
    char Comment[256] = {};
    char Ident[256] = {};
    std::uint16_t Kind = 0;       // 0 input, 1 output
    std::uint16_t InputType = 0;  // list item (kTypeItem...)
    std::int32_t Width = 1;
    std::int32_t Height = 1;
    std::uint16_t Rotation = 0;   // 0, 90, 180, 270 degrees
    std::uint16_t Decimals = 0;   // 0 any, k + 1 for k decimals
    char SourceFile[256] = {};
    char SourceName[256] = {};
    std::uint16_t ResultType = 0;  // 0 text, 1 number, 2 date
    std::uint16_t Manual = 1;
    std::uint16_t Options = 0;
};
#pragma pack(pop)

void SetRecordText(char (&field)[256], const std::string& text);
std::string RecordText(const char (&field)[256]);

class TFieldParamsDialog : public TDialog {
public:
    using TDialog::TDialog;
    // normal and bold: the editor's fonts; own: the field's font.
    static TFieldParamsDialog* Create(TWindowBase* parent, const LOGFONTA& own, const LOGFONTA& normal,
                                      const LOGFONTA& bold);
    bool BuildControls() override;
    void SetupControls() override;
    void UpdateControls() override;
    void OnBarButton(std::uint16_t& command) override;
    void Ok(TMessage& msg) override;

    // The identifiers of the blank's other fields.
    std::vector<std::string> OtherIdents;
    LOGFONTA OwnFont{}, NormalFont{}, BoldFont{};
    // The own font equals neither editor font; the own font is the bold one.
    bool SpecialFont = false, BoldOwnFont = false;
    // Where the dialog leaves what outlives it: the chosen own font, and the
    // request of command 1019 to open the library at the function.
    LOGFONTA* ChosenFont = nullptr;
    bool* GoToFunction = nullptr;
    // The colours of an output field and whether each is used.
    COLORREF TextColour = 0, BackColour = 0;
    bool TextColourSet = false, BackColourSet = false;
    // Where the colours are left for the caller (nil: kept in the dialog).
    struct TColours {
        COLORREF Text = 0, Back = 0;
        bool TextSet = false, BackSet = false;
    }* ColoursOut = nullptr;

    TInputField* Variable = nullptr;
    TComboField* Decl = nullptr;
    TInputField* Comment = nullptr;
    TInputField* Ident = nullptr;
    TComboField* Kind = nullptr;
    TComboField* InputType = nullptr;
    TNumberField* Width = nullptr;
    TNumberField* Height = nullptr;
    TComboField* Rotation = nullptr;
    TComboField* Decimals = nullptr;
    TSourceNameField* SourceFile = nullptr;
    TSourceNameField* SourceName = nullptr;
    TComboField* ResultType = nullptr;
    TGridCheckBox* Manual = nullptr;
    TButtonGroup* Options = nullptr;

private:
    void ComputeFontFlags();
    void ChooseOwnFont();
    void EditColours();
};

// The colours of an output field: a text and a background colour, each
// used only while its box is ticked. The record is the two flags (16 bits
// each); the colours are read from the dialog.
enum : std::uint16_t { cmChooseTextColour = 1070, cmChooseBackColour = 1071 };
class TColorSample;

class TFieldColoursDialog : public TDialog {
public:
    using TDialog::TDialog;
    static TFieldColoursDialog* Create(TWindowBase* parent, COLORREF text, COLORREF back);
    bool BuildControls() override;
    void SetupControls() override;
    void UpdateControls() override;
    void OnBarButton(std::uint16_t& command) override;

    COLORREF TextColour = 0, BackColour = 0;
    // Where the chosen colours are left for the caller.
    COLORREF* TextOut = nullptr;
    COLORREF* BackOut = nullptr;
    TGridCheckBox* TextBox = nullptr;
    TGridCheckBox* BackBox = nullptr;
    TColorSample* TextSample = nullptr;
    TColorSample* BackSample = nullptr;
    TRgbLabel* TextName = nullptr;
    TRgbLabel* BackName = nullptr;
};

// What the controls of the kind and input type switch on: bit 0 height,
// 1 decimals, 2 option 3, 3 options 1 and 8, 4 the source inputs and the
// manual box, 5 active source pickers and option 4, 6 option 7, 7 option 9.
std::uint16_t FieldControlMask(bool output, std::uint16_t inputTypeItem);

// The dialog over the field (the editor gives its fonts); true on OK, the
// field then changed. goToFunction tells that the library source should open.
bool EditFieldParameters(TWindowBase* parent, TFieldElement& field, const std::vector<std::string>& otherIdents,
                         const LOGFONTA& normal, const LOGFONTA& bold, bool& goToFunction);
// The font and colour dialogs (tests put their own here).
extern bool (*FieldFontChooser)(HWND owner, LOGFONTA& font);
extern bool (*FieldColourChooser)(HWND owner, COLORREF& colour);
