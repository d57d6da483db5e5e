// The document operations of the scripts that run for a filled blank.
#include "blanks/viewer/document_output.h"

#include <algorithm>
#include <cstring>

#include "blanks/editor/element_shifts.h"
#include "blanks/elements/frame_element.h"
#include "blanks/elements/image_element.h"
#include "blanks/viewer/blank_table_export.h"
#include "blanks/viewer/control_views.h"
#include "blanks/viewer/field_element_view.h"
#include "blanks/viewer/viewing_machine.h"
#include "core/text_ops.h"
#include "script/builtins/builtin_host.h"
#include "script/builtins/document_operations.h"
#include "script/runtime/script_module.h"
#include "script/runtime/value_types.h"

namespace {

// As a width it makes the field as wide as its formatted text. As the decimals of a value field it
// keeps the height at one line, and for a styled field it is stored as -1.
constexpr int kFreeWidth = 255;
// The dpi at which callers' font heights are taken as given. Text measuring scales them when the
// screen differs.
constexpr int kScreenDpi = 96;
// Measured in place of an empty text. Its eight digits go with the factor 0.125 below, so the
// width comes out as the average of one digit; changing the sample's length means changing the
// factor too.
constexpr char kExtentSample[] = "01234567";
constexpr long double kOneSampleCharacter = 0.125L;

// A place of 0 or less is refused, as is a run without a document.
TViewingMachine* DocumentAt(TScriptContext* run, std::int32_t x, std::int32_t y)
{
    // The line operations pass 1 as the column, so only their line number is really tested.
    return x > 0 && y > 0 ? RunCurrentDocument(run) : nullptr;
}

// A new element of the kind at (x, y) in the run's document; nil without
// a document, at a place of 0 or less, or when the kind is not made.
template <class Element>
Element* AddAt(TScriptContext* run, TViewingMachine*& viewer, int kind, std::int32_t x, std::int32_t y,
               std::uint8_t extra = 0)
{
    // The viewer is handed back even when the element is not made, so callers test the element and
    // use the viewer only after that. An element of another class than the one asked for also
    // gives nil.
    viewer = DocumentAt(run, x, y);
    return viewer ? dynamic_cast<Element*>(viewer->AddElement(kind, x, y, extra)) : nullptr;
}

// The closing step of each operation that alters lines or elements. The repaint is only requested
// for the whole client area, with the background erased; the painting itself comes later with the
// window's paint message, so several operations in a row can share one.
void Changed(TViewingMachine& viewer)
{
    viewer.ElementsChanged();
    viewer.UpdateScroller();
    InvalidateRect(viewer.HWnd, nullptr, TRUE);
}

// The element has its final size: the text reaches it, the widest-column
// mark covers it and the window shows it.
void Placed(TViewingMachine& viewer, const TBlankElement& element)
{
    // Callers must have settled place and size before this, since both are read from here on.
    viewer.ElementsBottom(&element);
    // A page break has no height: its line must still be there.
    ExtendLinesTo(viewer.Document.Lines, element.Y);
    // An element at column 5 that is 10 wide raises the mark to 15.
    viewer.RaiseLongestLine(element.X + element.Width);
    Changed(viewer);
}

// A byte for byte copy into the field's own font record. The assertion stops the build if the two
// sizes ever part, as the copy would otherwise read past the font or leave part of it out.
TFieldFont FontRecord(const LOGFONTA& font)
{
    TFieldFont record{};
    static_assert(sizeof font == std::tuple_size_v<TFieldFont>, "the field font is a LOGFONTA");
    std::memcpy(record.data(), &font, record.size());
    return record;
}

// An output field placed at (x, y) with the formatted text as its value;
// the common part of the two field operations. Nil when its view cannot be
// made.
TFieldElementView* PlaceOutputField(TViewingMachine& viewer, std::int32_t x, std::int32_t y, std::uint8_t flags,
                                    const LOGFONTA* font)
{
    // The field is made with no extra option; size, decimals and value are left to the two
    // callers, which differ in how they work them out.
    auto* field = AsFieldView(viewer.AddElement(kKindField, x, y, 0));
    if (!field)
        return nullptr;
    FieldSetSource(*field, "");
    FieldSetIdent(*field, "", 0);
    field->FieldKind = kFieldOutput;
    field->InputType = kInputString;
    field->IsInput = 0;
    field->AutoMove = 1;
    field->AutoExtend = 0;
    FieldSetBold(*field, (flags & FieldBold) != 0);
    // The flag alone is not enough: without a font record the field keeps the font it was made
    // with. The viewer's two cell fonts are handed over along with the new one.
    if ((flags & FieldFontGiven) && font)
        FieldSetFont(*field, FontRecord(*font), FontRecord(viewer.CellLogFont(false)),
                     FontRecord(viewer.CellLogFont(true)));
    FieldSetPrinted(*field, (flags & FieldNotPrinted) == 0);
    return field;
}

// The formatted text shown, the given type kept with it.
bool ShowOutputText(TViewingMachine& viewer, TFieldElementView& field, const std::string& text, ValueType type)
{
    // The editor comes first; if it cannot be attached, no value is stored and the field stays
    // without text.
    if (!field.AttachEditor(viewer, false))
        return false;
    ValueBuffer stored;
    stored.SetText(text);
    if (!field.SetValueText(stored, TypeString))
        return false;
    // The text went in as a string so that it is kept exactly as formatted, and only then does the
    // value take the caller's type. A number formatted as "12.50" thus shows those characters
    // while its value is marked as numeric.
    field.Value->Type = type;
    field.AssignedFromOutside = true;
    // A field may have no display here; the value is stored all the same.
    if (field.Display)
        field.Display->UpdateText();
    return true;
}

// The blanks around the text are cut off, which matters for a free width: the length of this
// result becomes the width of the field, so padding would widen it.
std::string Formatted(const ValueBuffer& value, ValueType type, int width, int decimals)
{
    ShortStr out;
    FormatValueText(value, type, width, out, decimals);
    return TrimShort(out).Str();
}

// Negative indexes are raised to 0, so -1 and 0 look up the same field.
TFieldElementView* FieldOf(TViewingMachine& viewer, const ShortStr& ident, std::int32_t index)
{
    // Without an index the field is the one without a number.
    return viewer.FieldIndexFind(ident.Str(), std::max(index, 0));
}

}  // namespace

// The run's owner must be a window object whose window already exists; a missing run, an owner of
// another kind or a window not yet created all give nil. The lookup is made afresh for each
// operation and nothing is kept between calls.
TViewingMachine* RunCurrentDocument(TScriptContext* run)
{
    auto* owner = run ? dynamic_cast<TWindowBase*>(GetRunOwner(run)) : nullptr;
    return owner && owner->HWnd ? ViewingMachineOfWindow(owner->HWnd) : nullptr;
}

// Inserts or deletes one line, counted from 1, and shifts the elements as the request's two
// switches ask. Inserting past the end appends, while deleting past the end is refused with
// nothing changed.
bool DocumentEditLine(TScriptContext* run, const TLineRequest& request)
{
    TViewingMachine* viewer = DocumentAt(run, 1, request.Line);
    if (!viewer)
        return false;
    auto& lines = viewer->Document.Lines;
    auto& elements = viewer->Document.Elements;
    const int count = static_cast<int>(lines.size());
    if (request.Insert) {
        const int line = std::min(request.Line, count + 1);
        lines.insert(lines.begin() + (line - 1), TTextLine());
        if (request.MoveElements)
            ShiftElements(elements, 0, line, skMoveOnly, 1, 0, 0, 0);
        if (request.StretchElements)
            ShiftElements(elements, 0, line, skStretchOnly, 1, 0, line, 0);
    } else {
        const int line = request.Line;
        if (line > count)
            return false;
        lines.erase(lines.begin() + (line - 1));
        // The reverse order of the insertion: the stretch runs while the elements still stand
        // where they were before the move.
        if (request.StretchElements)
            ShiftElements(elements, 0, line, skStretchOnly, -1, 0, line, 0);
        if (request.MoveElements)
            ShiftElements(elements, 0, line + 1, skMoveOnly, -1, 0, 0, 0);
        viewer->Document.PackLists();
    }
    Changed(*viewer);
    return true;
}

// Places an output field whose size follows from the format: the width is also the field's width,
// and for strings the decimals serve as the number of lines. The text is formatted before the
// field is made because a free width needs its length.
bool DocumentAddValueField(TScriptContext* run, std::int32_t x, std::int32_t y, int width, int decimals,
                           const ValueBuffer& value, ValueType type, std::uint8_t flags, const LOGFONTA* font,
                           int computedHeight, int computedWidth)
{
    TViewingMachine* viewer = DocumentAt(run, x, y);
    if (!viewer)
        return false;
    width = std::max(width, 0);
    decimals = std::max(decimals, 0);
    const std::string text = Formatted(value, type, width, decimals);
    TFieldElementView* field = PlaceOutputField(*viewer, x, y, flags, font);
    if (!field)
        return false;
    // With width 255 and the text "12.50" the field is 5 wide and 1 high. A string with width 20
    // and decimals 3 gets 20 by 3, and with decimals 0 it is still 1 high.
    field->Width = width == kFreeWidth ? static_cast<int>(text.size()) : width;
    field->Height = width == kFreeWidth || type != TypeString || decimals == kFreeWidth ? 1 : std::max(decimals, 1);
    // A given font replaces the height by the one the caller computed, but the width only when it
    // is free; a fixed width stands.
    if (flags & FieldFontGiven) {
        field->Height = computedHeight;
        if (width == kFreeWidth)
            field->Width = computedWidth;
    }
    // The lower limits come last so that they also hold for an empty text and for computed sizes
    // of 0.
    field->Width = std::max(field->Width, field->MinWidth());
    field->Height = std::max(field->Height, 1);
    field->DecPlaces = static_cast<std::int16_t>(decimals);
    NormaliseField(*field, false);
    const bool shown = ShowOutputText(*viewer, *field, text, type);
    // The field is placed even when its text could not be shown, so a false result does not mean
    // that the document is unchanged.
    Placed(*viewer, *field);
    return shown;
}

// Unlike the value field, the size is given apart from the format: width and height set the field,
// formatWidth only shapes the text. A field 20 wide can so hold a number formatted to 8.
bool DocumentAddStyledField(TScriptContext* run, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height, const ValueBuffer& value, ValueType type, int formatWidth,
                            int decimals, std::uint8_t flags, const LOGFONTA* font, int rotation,
                            const COLORREF* text, const COLORREF* background)
{
    TViewingMachine* viewer = DocumentAt(run, x, y);
    if (!viewer)
        return false;
    const std::string shown = Formatted(value, type, formatWidth, decimals);
    TFieldElementView* field = PlaceOutputField(*viewer, x, y, flags, font);
    if (!field)
        return false;
    field->Width = std::max({width, 1, field->MinWidth()});
    field->Height = std::max(height, 1);
    field->DecPlaces = static_cast<std::int16_t>(decimals == kFreeWidth ? -1 : decimals);
    NormaliseField(*field, false);
    // Only the codes 0 to 3 are taken; a value such as 90 falls back to 0.
    field->Orientation = static_cast<std::uint8_t>(rotation >= 0 && rotation <= 3 ? rotation : 0);
    // A nil colour leaves the field's own colour as it is, for the text and the background alike.
    if (text)
        FieldSetTextColor(*field, *text);
    if (background)
        FieldSetBackColor(*field, *background);
    const bool done = ShowOutputText(*viewer, *field, shown, type);
    Placed(*viewer, *field);
    return done;
}

// Gives the size of the text in cells of the viewer's screen grid, with fractions. Both results
// are written only on success; on false the caller's variables keep what they held.
bool DocumentTextExtent(TScriptContext* run, const LOGFONTA& font, const ShortStr& text, long double& width,
                        long double& height)
{
    TViewingMachine* viewer = RunCurrentDocument(run);
    if (!viewer)
        return false;
    const bool sample = text.Length() == 0;
    const std::string measured = sample ? std::string(kExtentSample) : text.Str();
    LOGFONTA scaled = font;
    HDC dc = GetDC(viewer->HWnd);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    // At 144 dpi a height of -16 becomes -24. The sign survives the scaling, so a height given as
    // character height stays one.
    if (dpi != kScreenDpi && dpi > 0)
        scaled.lfHeight = MulDiv(scaled.lfHeight, dpi, kScreenDpi);
    HFONT made = CreateFontIndirectA(&scaled);
    HGDIOBJ old = SelectObject(dc, made);
    SIZE extent{};
    GetTextExtentPoint32A(dc, measured.c_str(), static_cast<int>(measured.size()), &extent);
    // The old font goes back first, because GDI must not delete a font that is still selected into
    // a device context.
    SelectObject(dc, old);
    DeleteObject(made);
    ReleaseDC(viewer->HWnd, dc);
    const SIZE cell = viewer->ScreenCellMetrics().CellsToPixels(1, 1);
    // Guards the two divisions below.
    if (cell.cx <= 0 || cell.cy <= 0)
        return false;
    // An extent of 84 pixels over cells 8 pixels wide gives 10.5.
    width = static_cast<long double>(extent.cx) / cell.cx;
    height = static_cast<long double>(extent.cy) / cell.cy;
    // Eight digits of 8 pixels each over 8 pixel cells measure 8 cells, and times 0.125 that is 1.
    // The height needs no such correction, since the sample is a single line.
    if (sample)
        width *= kOneSampleCharacter;
    return true;
}

bool DocumentAddImage(TScriptContext* run, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      const ShortStr& file, std::uint8_t flags, std::int32_t angle)
{
    TViewingMachine* viewer = nullptr;
    auto* image = AddAt<TImageElement>(run, viewer, kKindImage, x, y);
    if (!image)
        return false;
    image->Width = std::max(width, 1);
    image->Height = std::max(height, 1);
    const std::string name = TrimShort(file).Str();
    // A name of blanks only counts as none, and the image then keeps the file name it was made
    // with.
    if (!name.empty())
        ImageSetFileName(*image, name);
    image->Centre = (flags & ImageCentre) ? 1 : 0;
    image->Stretch = (flags & ImageStretch) ? 1 : 0;
    image->PrintOnly = (flags & ImagePrintOnly) ? 1 : 0;
    // Only exact quarter turns count: 270 gives 3, while 45, 360 or -90 give 0.
    image->Orientation = angle == 90 ? 1 : angle == 180 ? 2 : angle == 270 ? 3 : 0;
    image->AddedAtRunTime = true;
    // Comes after the file name, size and orientation, so that the refresh works with the final
    // settings.
    image->Refresh();
    Placed(*viewer, *image);
    return true;
}

bool DocumentAddButton(TScriptContext* run, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       const ShortStr& name, const ShortStr& caption, const ShortStr& image, const ShortStr& comment,
                       const ShortStr& event, bool imageAbove, const LOGFONTA* font)
{
    const bool pictured = TrimShort(image).Length() > 0;
    // A picture wins over the caption: "Yes|No" with an image gives 1, without one 2, and a
    // caption without a bar gives 0. The values match the option bits of the button's window.
    const std::uint8_t variant = pictured ? 1 : caption.View().find('|') != std::string_view::npos ? 2 : 0;
    TViewingMachine* viewer = nullptr;
    auto* button = AddAt<TButtonElementView>(run, viewer, kKindButton, x, y, variant);
    if (!button)
        return false;
    button->Width = std::max(width, 1);
    button->Height = std::max(height, 1);
    button->Name.SetText(name.View());
    button->Text.SetText(caption.View());
    button->Comment.SetText(comment.View());
    button->EventName.SetText(event.View());
    button->SetPictureFile(std::string(image.View()));
    if (imageAbove)
        button->Flags |= TButtonElement::kFlagVertical;
    // The record and the flag are set together; without a font neither is touched.
    if (font) {
        const TFieldFont record = FontRecord(*font);
        button->Font.SetFontRecord(&record);
        button->Flags |= TButtonElement::kFlagOwnFont;
    }
    button->AddedAtRunTime = true;
    // The window is made only after the texts, picture, flags and font are in the element. The
    // same option goes to it as was used to make the element.
    button->MakeButtonWindow(*viewer, variant == 1 ? 1 : variant == 2 ? 2 : 0);
    Placed(*viewer, *button);
    return false;
}

bool DocumentAddFrame(TScriptContext* run, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      std::int32_t lineWidth)
{
    TViewingMachine* viewer = nullptr;
    auto* frame = AddAt<TFrameElement>(run, viewer, kKindFrame, x, y);
    if (!frame)
        return false;
    frame->Width = std::max(width, frame->MinWidth());
    frame->Height = std::max(height, frame->MinHeight());
    // A width outside 1 to 3 becomes 1 and is not cut to the nearest limit: 5 gives 1, not 3.
    frame->SetLineWidth(static_cast<std::uint8_t>(lineWidth >= 1 && lineWidth <= 3 ? lineWidth : 1));
    Placed(*viewer, *frame);
    return true;
}

bool DocumentAddPageBreak(TScriptContext* run, std::int32_t line)
{
    TViewingMachine* viewer = nullptr;
    // A break belongs to a line, so the column is fixed at 1, and a line of 0 or less is refused
    // by the common check. No size is set here.
    auto* pageBreak = AddAt<TBlankElement>(run, viewer, kKindPageBreak, 1, line);
    if (!pageBreak)
        return false;
    Placed(*viewer, *pageBreak);
    return true;
}

bool DocumentInsertBlock(TScriptContext* run, const ShortStr& file, std::int32_t firstLine, std::int32_t count,
                         std::int32_t copies, std::int32_t targetLine, std::int32_t firstNumber)
{
    TViewingMachine* viewer = RunCurrentDocument(run);
    if (!viewer)
        return false;
    // Nothing to copy counts as success and leaves the document and the window alone.
    if (count <= 0 || copies <= 0)
        return true;
    // The target line counts from 1 but is passed on less one: 5 becomes 4, and 1, 0 or a negative
    // line all become 0. The first number goes before the copies here, the other way round from
    // this function's own parameters.
    const bool done = viewer->InsertBlankLines(file.Str(), firstLine, count, firstNumber, copies,
                                               std::max(targetLine - 1, 0));
    // Runs whatever the insertion answered, so the window is brought up to date after a failure
    // too.
    Changed(*viewer);
    return done;
}

bool DocumentGetFieldText(TScriptContext* run, const ShortStr& ident, std::int32_t index, ShortStr& text)
{
    TViewingMachine* viewer = RunCurrentDocument(run);
    if (!viewer)
        return false;
    std::string value;
    TFieldElementView* field = FieldOf(*viewer, ident, index);
    // A field that cannot give its text also yields an empty one, so the caller cannot tell it
    // from a missing or an empty field. Without a document the caller's text is not touched.
    text = ShortStr(field && field->ValueText(value) ? value : std::string());
    return true;
}

bool DocumentSetFieldValue(TScriptContext* run, const ShortStr& ident, std::int32_t index, ValueType type,
                           const ValueBuffer& value)
{
    TViewingMachine* viewer = RunCurrentDocument(run);
    if (!viewer)
        return false;
    // A missing field is passed over in silence: the answer only tells whether there was a
    // document.
    if (TFieldElementView* field = FieldOf(*viewer, ident, index))
        field->AssignValue(value, type);
    return true;
}

bool DocumentFocusField(TScriptContext* run, const ShortStr& ident)
{
    TViewingMachine* viewer = RunCurrentDocument(run);
    if (!viewer)
        return false;
    // Whether such a field was found is not reported; the answer is true whenever there is a
    // document.
    viewer->FocusField(ident.Str());
    return true;
}

bool DocumentExport(TScriptContext* run, const ShortStr& application, const ShortStr& path)
{
    TViewingMachine* viewer = RunCurrentDocument(run);
    // The export answers with a code in which 0 is success, turned here into true.
    return viewer && ExportBlank(*viewer, application.Str(), path.Str()) == 0;
}

// The viewing machine of the active document window; nil when that is no
// filled blank.
TViewingMachine* ActiveViewer()
{
    // The query is a hook that may not be set; without it there is no active window.
    HWND active = BuiltinHost.ActiveDocumentWindow ? BuiltinHost.ActiveDocumentWindow() : nullptr;
    return ViewingMachineOfWindow(active);
}

// With active set the run plays no part, so the event can go to another blank than the one whose
// script fires it.
bool DocumentFireEvent(TScriptContext* run, bool active, const ShortStr& event, const ShortStr& parameter)
{
    return FireViewerEvent(active ? ActiveViewer() : RunCurrentDocument(run), event.Str(), parameter.Str());
}

// Takes no run: the command goes to whichever blank is active at the time of the call, which need
// not be the one the script belongs to.
bool DocumentViewerCommand(const ShortStr& command, const std::vector<std::string>* parameters)
{
    return ViewerButtonCommand(ActiveViewer(), command.Str(), parameters);
}

// Fills the table of function pointers shared with the script built-ins. The functions keep no
// state of their own, so a second call merely writes the same pointers again. A new operation
// needs its entry here as well.
void InstallDocumentOperations()
{
    DocumentOperations.EditLine = &DocumentEditLine;
    DocumentOperations.AddValueField = &DocumentAddValueField;
    DocumentOperations.AddStyledField = &DocumentAddStyledField;
    DocumentOperations.TextExtent = &DocumentTextExtent;
    DocumentOperations.AddImage = &DocumentAddImage;
    DocumentOperations.AddButton = &DocumentAddButton;
    DocumentOperations.AddFrame = &DocumentAddFrame;
    DocumentOperations.AddPageBreak = &DocumentAddPageBreak;
    DocumentOperations.InsertBlock = &DocumentInsertBlock;
    DocumentOperations.GetFieldText = &DocumentGetFieldText;
    DocumentOperations.SetFieldValue = &DocumentSetFieldValue;
    DocumentOperations.FocusField = &DocumentFocusField;
    DocumentOperations.Export = &DocumentExport;
    DocumentOperations.FireEvent = &DocumentFireEvent;
    DocumentOperations.ViewerCommand = &DocumentViewerCommand;
}
