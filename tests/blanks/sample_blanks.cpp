// Sample blank files from the layout.
#include "sample_blanks.h"

#include "blanks/model/blank_guards.h"

namespace {

// Assembles blank files as byte strings in memory, so tests can choose the version, index and
// edition and set single fields at will. A caller fills a SampleBlank, or starts from RichSample
// or StoredKindsSample, and hands it to BuildBlank, which writes header, lines, elements, formulae
// and tail in file order and calls BuildElement for each element. The helpers ending in Data make
// the bytes that go into OwnData beforehand. Which parts get written depends on Major, Minor,
// Index and option bits, so a caller has to keep these settings in step.
const char* const kLineFirst =
    " \xCB\xC2(w) : \xF4\xEE\xF0\xEC\xE0\xF2 \xE1\xEB\xE0\xED\xEA\xE0 : \xC2\xE5\xEB\xFC\xEC\xE8\xF0\xE0";
const char* const kLineSecond =
    " \xCB\xC2(w) : \xF4\xEE\xF0\xEC\xE0\xF2 \xE1\xEB\xE0\xED\xEA\xE0 : \xC7\xC0\xD0\xC5\xC2\xC8\xCA";

// Major decides first: 2.0 passes for 1.30, while 1.21 doesn't.
bool AtLeast(const SampleBlank& b, int major, int minor)
{
    return b.Major > major || (b.Major == major && b.Minor >= minor);
}

}  // namespace

std::string BuildElement(const SampleBlank& blank, const SampleElement& e)
{
    Bytes b;
    b.I16(e.Kind).I16(e.X).I16(e.Y).I16(e.Width).I16(e.Height);
    b.U8(e.Style).U8(e.IsInput).U8(e.EditorStop).U8(e.DataVersion);
    // Guard bytes exist only for the Zarevik edition or a nonzero index; they sit between the flag
    // byte and AutoExtend.
    if (blank.Zarevik || blank.Index != 0) {
        const TElementGuard g = ComputeElementGuard(blank.Zarevik ? 1 : 0, blank.Index,
                                                    static_cast<std::int16_t>(e.GuardX.value_or(e.X)),
                                                    static_cast<std::int16_t>(e.Y),
                                                    static_cast<std::int16_t>(e.Width),
                                                    static_cast<std::int16_t>(e.Height));
        // The marker shares this byte with the element's own flags. Code follows low byte first,
        // so 0x1234 with Width 2 becomes 34 12.
        b.U8(e.Flags | e.Marker.value_or(g.Marker));
        for (int i = 0; i < g.Width; ++i)
            b.U8((g.Code >> (8 * i)) & 0xFF);
    } else {
        b.U8(e.Flags);
    }
    b.U8(e.AutoExtend).U8(e.AutoMove);
    b.Raw(e.OwnData);
    return b.Data;
}

std::string BuildBlank(const SampleBlank& blank)
{
    Bytes b;
    const std::string title = blank.Title;
    b.Line(blank.FormatLine.empty() ? (blank.Zarevik ? kLineSecond : kLineFirst) : blank.FormatLine);
    b.Line(title).Line(blank.Part).Line(blank.Archive).Line(blank.Ident1);
    auto options = blank.Options;
    // The index overwrites whatever the caller put into these two bytes, low byte first: 127
    // becomes 7F 00. Working on a copy leaves the const blank unchanged.
    options[14] = static_cast<std::uint8_t>(blank.Index);
    options[15] = static_cast<std::uint8_t>(blank.Index >> 8);
    b.Raw(std::string(options.begin(), options.end()));
    b.I16(blank.Major).I16(blank.Minor);
    if (blank.Minor >= 34)
        b.U32(SealBlockNumber(static_cast<std::uint8_t>(blank.Block),
                              blank.SealTitleLength.value_or(static_cast<int>(title.size())), blank.Index));
    if (AtLeast(blank, 1, 11)) {
        b.Raw(blank.Font);
        // From 1.21 a size word of 16 comes first, equal to its own two bytes plus the 14 that
        // follow; 1.11 to 1.20 have 10 bytes and no size. A PageSetup given by the caller must
        // have the length of its version.
        if (AtLeast(blank, 1, 21)) {
            b.I16(16);
            b.Raw(blank.PageSetup.empty() ? std::string("\0\0\0\0\0\0\0\0\x64\0\0\0\0\0", 14) : blank.PageSetup);
        } else {
            b.Raw(blank.PageSetup.empty() ? std::string("\0\0\0\0\0\0\0\0\x64\0", 10) : blank.PageSetup);
        }
    }
    if (AtLeast(blank, 1, 30)) {
        for (const auto& ident : blank.Idents)
            b.Line(ident);
        b.I16(blank.IdentFlags).I16(blank.Reserved);
        // Setup and Help are written only when bits 0 and 1 of option byte 12 are set; filling the
        // strings alone changes nothing in the file.
        if (AtLeast(blank, 1, 32) && (options[12] & 1))
            b.Short(blank.Setup);
        if (AtLeast(blank, 1, 32) && (options[12] & 2))
            b.Short(blank.Help).I16(blank.HelpTopic);
    }
    // Block 2: the page text with its elements.
    b.Short(" \xCB\xC2(w) : \xC4\xE0\xED\xED\xFB\xE5 \xF3\xED\xE8\xE2\xE5\xF0\xF1\xE0\xEB\xFC\xED\xEE\xE3\xEE "
            "\xF0\xE5\xE4\xE0\xEA\xF2\xEE\xF0\xE0 ");
    b.I16(static_cast<int>(blank.Lines.size()));
    for (const auto& line : blank.Lines)
        b.Line(line);
    b.I16(static_cast<int>(blank.Elements.size()));
    for (const auto& e : blank.Elements)
        b.Raw(BuildElement(blank, e));
    // Block 3: formulae.
    b.I16(static_cast<int>(blank.Formulae.size()));
    for (const auto& line : blank.Formulae)
        b.Line(line);
    // Blocks 4 and 5.
    if (blank.Minor >= 33 && blank.Index >= 7) {
        b.I16(static_cast<int>(blank.Events.size()));
        for (const auto& e : blank.Events)
            b.Short(e.Name).Short(e.Library).Short(e.Function).I16(e.Options);
        for (std::uint32_t word : blank.Tail)
            b.U32(word);
    } else {
        b.I16(static_cast<int>(blank.Tail[0] & 0xFFFF));
    }
    return b.Data;
}

// flags isn't written here but must equal the Flags of the element that carries the data. The
// SUM*2 field in RichSample, kind 1 with colours 3 and flags 0x05, gets a font, an orientation and
// both colours, but no ident.
std::string FieldData(const std::string& source, int fieldKind, int inputType, int colours, int decPlaces,
                      const std::string& comment, const std::string& library, const std::string& function,
                      int options, const std::string& font, int flags, int orientation, const std::string& ident,
                      std::uint32_t textColor, std::uint32_t backColor)
{
    Bytes b;
    b.Short(source).U8(fieldKind).U8(inputType).U8(colours).I16(decPlaces).Counted(comment);
    // PICK in RichSample has kind 0 and input type 5, so it names a library and a function; NUMBER
    // with type 1 stores neither, not even as empty strings.
    if (fieldKind == 0 && (inputType == 4 || inputType == 5))
        b.Short(library).Short(function);
    b.I16(options);
    if (flags & 1)
        b.Raw(font);
    if (flags & 4)
        b.U8(orientation);
    if (flags & 8)
        b.Counted(ident);
    if (fieldKind != 0 && (colours & 1))
        b.U32(textColor);
    if (fieldKind != 0 && (colours & 2))
        b.U32(backColor);
    return b.Data;
}

std::string ImageData(const std::string& file, int framed, int centre, int printOnly, std::optional<int> stretch)
{
    Bytes b;
    b.CStr(file).U8(framed).U8(centre).U8(printOnly);
    // Tests for presence, not value: a stretch of 0 still writes its byte, and only an empty
    // optional leaves it out.
    if (stretch)
        b.U8(*stretch);
    return b.Data;
}

SampleBlank RichSample()
{
    SampleBlank s;
    s.Title = Cp1251("Счёт~Invoice");
    s.Part = Cp1251("Продажи");
    s.Block = 3;
    s.Options[0] = 1;          // own compile options
    s.Options[2] = 0x0F;       // first compile word
    s.Options[8] = 0xAB;       // carried bytes
    s.Options[12] = 0x1F;      // setup, help, autorun, hidden, noprint1st
    s.Options[13] = 0x01;      // init_validate
    // The explicit 10 keeps the zero bytes a plain literal would stop at; 10 + 8 + 11 + 21 makes
    // 50 bytes, the length of the default Font.
    s.Font = std::string("\xF3\xFF\0\0\0\0\0\0\x90\x01", 10) + std::string(8, '\0') + "Courier New" +
             std::string(21, '\0');
    s.PageSetup = std::string("\x0A\0\x14\0\x0A\0\x14\0\x5A\0\x01\0\x01\0", 14);
    s.Idents[0] = Cp1251("ДАТА");
    s.IdentFlags = 1;
    s.Reserved = 0x1234;
    s.Setup = "SETUP.LVX";
    s.Help = "BLANK.HLP";
    s.HelpTopic = 77;
    s.Lines = {Cp1251("Счёт номер"), "", "  Total:"};
    const std::string font60 = std::string(60, '\x11');
    // Values follow SampleElement's order: kind, x, y, width, height, style, input, editor stop,
    // data version, flags, auto extend, auto move, own data. GuardX and Marker stay empty, so each
    // guard is computed from the stored x.
    s.Elements = {
        {1, 1, 0, 30, 4, 2, 0, 1, 0, 0, 1, 1, ""},
        {2, 12, 0, 8, 1, 0x84, 1, 1, 4, 0x08, 0, 1,
         FieldData("NUMBER", 0, 1, 0, 2, Cp1251("номер"), "", "", 0x03, "", 0x08, 0, "ID1", 0, 0)},
        {2, 3, 2, 20, 1, 0x80, 0, 1, 4, 0x05, 0, 1,
         FieldData("SUM*2", 1, 0, 3, -1, "", "", "", 0, font60, 0x05, 2, "", 0x00FF0000, 0x0000FF00)},
        {2, 25, 2, 10, 1, 0x80, 1, 1, 4, 0x12, 0, 1,
         FieldData("PICK", 0, 5, 0, -1, "", "LIBA", "Pick", 0x10, "", 0x12, 0, "", 0, 0)},
        {3, 1, 3, 250, 0, 0, 0, 0, 0, 0, 1, 1, ""},
        {4, 5, 4, 10, 3, 0, 0, 0, 1, 0x01, 1, 1, ImageData("pic.bmp", 1, 0, 1, 1)},
    };
    s.Formulae = {"x := 1;", "", Cp1251("ИТОГ := x;")};
    s.Events = {{"Shift+F5", "LIBA", "OnKey", 1}, {"Timer:1000", "", "", 6}};
    s.Tail[0] = 4;
    s.Tail[1] = 2;
    s.Tail[2] = 1;
    s.Tail[3] = 0xDEADBEEF;
    s.Tail[4] = 9;
    return s;
}

std::string ButtonData(const std::string& text, const std::string& eventName, const std::string& comment,
                       const std::string& name, const std::string& font, const std::string& picture, int dataVersion,
                       int flags)
{
    Bytes b;
    b.Line(text).Line(eventName).Line(comment);
    // The "Old" button of StoredKindsSample has flag bit 0 set but data version 0, so it stores
    // neither name nor font; the picture depends on its flag alone.
    if (dataVersion != 0) {
        b.Line(name);
        if (flags & 1)
            b.Raw(font);
    }
    if (flags & 2)
        b.Line(picture);
    return b.Data;
}

std::string CheckboxData(const std::string& variable, const std::string& text, const std::string& eventName,
                         const std::string& comment, const std::string& font, int dataVersion, int flags)
{
    Bytes b;
    b.Line(variable).Line(text).Line(eventName).Line(comment);
    // Version 0 overrides flag bit 0, as with buttons: the check box "V" carries 0x03 and no font.
    if (dataVersion != 0 && (flags & 1))
        b.Raw(font);
    return b.Data;
}

std::string ChartData(const std::string& variable, const std::string& mainTitle, int gallery, std::uint32_t style,
                      std::uint64_t scaleBits)
{
    Bytes b;
    b.Short(variable).Short(mainTitle).Short("X").Short("").Short(Cp1251("Сумма"));
    b.I16(gallery).U32(style).U32(0x5A5A0001).I16(2);
    // The scale travels as the bits of a double, low half first: 0.5 is 0x3FE0000000000000,
    // written as 0 and then 0x3FE00000.
    b.U32(static_cast<std::uint32_t>(scaleBits)).U32(static_cast<std::uint32_t>(scaleBits >> 32));
    b.I16(3).I16(2);
    return b.Data;
}

SampleBlank StoredKindsSample()
{
    SampleBlank s = RichSample();
    const std::string font60 = std::string("\xF3\xFF\xFF\xFF", 4) + std::string(56, '\x22');
    // Elements in line order, as the blank stores them. A current button with font and picture, and an old one without a name.
    s.Elements.push_back({7, 2, 6, 10, 1, 0, 1, 1, 1, 0x07, 0, 1,
                          ButtonData(Cp1251("Печать|счёта"), Cp1251("Кнопка1"), "", Cp1251("Кнопка1"), font60,
                                     "print.ico", 1, 0x07)});
    s.Elements.push_back({7, 14, 6, 8, 1, 0, 1, 1, 0, 0x01, 0, 1,
                          ButtonData("Old", "Shift+F5", "note", "", "", "", 0, 0x01)});
    s.Elements.push_back({8, 2, 8, 12, 1, 0, 1, 1, 1, 0x05, 0, 1,
                          CheckboxData(Cp1251("Опция1"), Cp1251("НДС"), Cp1251("ИзменениеОпция1"), "", font60, 1, 0x05)});
    s.Elements.push_back({8, 20, 8, 12, 1, 0, 1, 1, 0, 0x03, 0, 1,
                          CheckboxData("V", "T", "E", "C", "", 0, 0x03)});
    // A scale of 0.5 (one out of range reads as 1: the chart object's tests).
    s.Elements.push_back({6, 40, 10, 15, 7, 0, 0, 0, 0, 0x02, 1, 1,
                          ChartData(Cp1251("ГРАФИК"), Cp1251("Продажи"), 5, 0x1100, 0x3FE0000000000000ull)});
    return s;
}
