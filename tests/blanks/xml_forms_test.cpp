// XML forms of events, frames, images, page breaks, fields and fonts, through a cursor
// over a pugixml document that keeps its first error as the plug-in's does.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstring>
#include <random>
#include <string>
#include <sstream>
#include <vector>

#include "blank_test_support.h"
#include "blanks/elements/blank_event.h"
#include "blanks/elements/button_element.h"
#include "blanks/elements/chart_element.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/elements/frame_element.h"
#include "blanks/elements/image_element.h"
#include "blanks/elements/page_break_element.h"
#include "blanks/model/blank_header.h"
#include "blanks/model/field_element.h"
#include "blanks/model/blank_xml_cursor.h"
#include "pugi_cursor.h"

// Elements and headers are stored through a cursor, the text is compared, and a second object
// built with other values loads that text back. The exact strings fix the order of tags and which
// empty or default values are still written. Further documents with odd or missing values show
// where a load keeps the old value, falls back to a default or fails. The last tests cover header
// copying, the tilde rule for two-part titles, and the font form shared by short records,
// including randomly damaged input.
TEST(XmlForms, EventWritesEveryTextAndReadsWhatIsThere)
{
    TBlankEvent event("Ctrl+F5");
    // The function name is empty, yet its tag is expected in the output. All three options are
    // written too, so the unset reload appears as false instead of being left out.
    event.SetHandler("LIB", "", kEventRefresh | kEventReread);
    PugiCursor out("<event/>");
    ASSERT_TRUE(event.StoreXml(out));
    EXPECT_EQ(out.Xml(),
              "<event name=\"Ctrl+F5\"><handler><library>LIB</library><function></function></handler><options>"
              "<refresh state=\"true\"/><reload state=\"false\"/><reread state=\"true\"/></options></event>");

    TBlankEvent back;
    PugiCursor in(out.Xml().c_str());
    ASSERT_TRUE(back.LoadXml(in));
    EXPECT_EQ(back.Name, "Ctrl+F5");
    EXPECT_EQ(back.Library, "LIB");
    EXPECT_EQ(back.Options, kEventRefresh | kEventReread);

    // No options: 0; a reload state other than true or false leaves bit 2.
    const std::string sixty(60, 'e');
    TBlankEvent bare;
    PugiCursor noOptions(("<event name=\"" + sixty + "\"/>").c_str());
    ASSERT_TRUE(bare.LoadXml(noOptions));
    EXPECT_EQ(bare.Options, 0);
    EXPECT_EQ(bare.Name, sixty);   // not cut
    // Reload is set by hand so that keeping it can be told from clearing it: "yes" leaves it on,
    // while the valid refresh beside it is still added.
    bare.Options = kEventReload;
    PugiCursor odd("<event><options><reload state=\"yes\"/><refresh state=\"true\"/></options></event>");
    ASSERT_TRUE(bare.LoadXml(odd));
    EXPECT_EQ(bare.Options, kEventReload | kEventRefresh);

    // Each limit from 0 to 11 makes the cursor fail at another point of the form. StoreXml has to
    // return false for all of them, so an error in the middle is not covered up by later writes.
    for (int failAt = 0; failAt < 12; ++failAt) {
        PugiCursor failing("<event/>");
        failing.failAfter = failAt;
        EXPECT_FALSE(event.StoreXml(failing)) << failAt;
    }
}

TEST(XmlForms, FrameKeepsWidthOptionsAndLocation)
{
    TFrameElement frame(nullptr, 3, 4, 20, 5);
    frame.SetLineWidth(3);
    // Only this option is changed, so the expected text also pins the defaults of the other two,
    // which are both true.
    frame.AutoMove = 0;
    PugiCursor out;
    ASSERT_TRUE(frame.StoreXml(out));
    EXPECT_EQ(out.Xml(),
              "<object type=\"frame\"><location X=\"3\" Y=\"4\" Width=\"20\" Height=\"5\"/><width>3</width>"
              "<editor_stop state=\"true\"/><auto_extend state=\"true\"/><auto_move state=\"false\"/></object>");
    // The second frame starts with other numbers, so equal values afterwards can only have come
    // from the document.
    TFrameElement back(nullptr, 0, 0, 10, 1);
    PugiCursor in(out.Xml().c_str());
    ASSERT_TRUE(back.LoadXml(in));
    EXPECT_EQ((std::array<int, 4>{back.X, back.Y, back.Width, back.Height}), (std::array<int, 4>{3, 4, 20, 5}));
    EXPECT_EQ(back.LineWidth(), 3);
    EXPECT_EQ(back.AutoMove, 0);
    // A line width of 7 is not accepted and ends as 1, not as the 3 loaded before. The location is
    // read attribute by attribute: the bad X keeps 3 while Y still moves to 9.
    PugiCursor seven("<object><width>7</width><location X=\"x\" Y=\"9\"/></object>");
    ASSERT_TRUE(back.LoadXml(seven));
    EXPECT_EQ(back.LineWidth(), 1);
    EXPECT_EQ(back.X, 3);   // not an integer: unchanged
    EXPECT_EQ(back.Y, 9);
}

TEST(XmlForms, ButtonCheckboxAndChartForms)
{
    TButtonElement button(nullptr, 1, 2, 10, 1);
    button.Name.SetText("B1");
    button.Text.SetText("Go");
    button.EventName.SetText("Shift+F5");
    TElementFont::Record font{};
    // The height is a little-endian number. Only its low byte is set here, so F3 reads as 243 in
    // the expected text and not as -13.
    font[0] = 0xF3;
    font[0x10] = 0xBC;   // weight 700
    font[0x11] = 0x02;
    // The face name begins at byte 28, after five four-byte numbers and eight single bytes. Five
    // letters are copied without a terminator, which the zeroed record supplies.
    std::memcpy(font.data() + 28, "Arial", 5);
    button.Font.SetFontRecord(&font);
    button.PictureFile.SetText("ok.ico");
    // The form has no tag for the flags themselves. The loader must rebuild them from the font
    // tag, the image tag and the vert attribute, which the comparison of Flags below checks.
    button.Flags = TButtonElement::kFlagOwnFont | TButtonElement::kFlagPicture | TButtonElement::kFlagVertical;
    PugiCursor out;
    ASSERT_TRUE(button.StoreXml(out));
    EXPECT_EQ(out.Xml(),
              "<object type=\"button\" name=\"B1\"><location X=\"1\" Y=\"2\" Width=\"10\" Height=\"1\"/>"
              "<text>Go</text><comment></comment><event_name>Shift+F5</event_name><font><lfFaceName>Arial</lfFaceName>"
              "<lfHeight>243</lfHeight><lfWeight>700</lfWeight><lfItalic>0</lfItalic><lfUnderline>0</lfUnderline>"
              "<lfStrikeOut>0</lfStrikeOut><lfCharSet>0</lfCharSet></font><image vert=\"true\">ok.ico</image></object>");
    TButtonElement back(nullptr, 0, 0, 10, 1);
    PugiCursor in(out.Xml().c_str());
    ASSERT_TRUE(back.LoadXml(in));
    EXPECT_EQ(back.Name.Text(), "B1");
    EXPECT_EQ(back.EventName.Text(), "Shift+F5");
    EXPECT_EQ(back.PictureFile.Text(), "ok.ico");
    EXPECT_EQ(back.Flags, button.Flags);
    ASSERT_TRUE(back.Font.HasFont());
    // Only seven font values travel through the document. The whole records still compare equal
    // because the bytes that are not stored are zero in the original.
    EXPECT_EQ(*back.Font.FontRecord(), font);
    // An image without "vert" keeps the layout.
    PugiCursor plain("<object><image>b.bmp</image></object>");
    ASSERT_TRUE(back.LoadXml(plain));
    // The vertical flag is left from the load before, since this document goes into the same
    // button.
    EXPECT_NE(back.Flags & TButtonElement::kFlagVertical, 0);

    TCheckboxElement box(nullptr, 3, 4, 12, 1);
    box.Variable.SetText("V");
    // The common flag, the text decl="common" and the declaration number 2 are three forms of one
    // setting, checked here in both directions.
    box.Flags = TCheckboxElement::kFlagCommon;
    PugiCursor boxOut;
    ASSERT_TRUE(box.StoreXml(boxOut));
    EXPECT_EQ(boxOut.Xml(),
              "<object type=\"checkbox\" variable=\"V\" decl=\"common\"><location X=\"3\" Y=\"4\" Width=\"12\" "
              "Height=\"1\"/><text></text><comment></comment><event_name></event_name></object>");
    TCheckboxElement boxBack(nullptr, 0, 0, 10, 1);
    PugiCursor boxIn(boxOut.Xml().c_str());
    ASSERT_TRUE(boxBack.LoadXml(boxIn));
    EXPECT_EQ(boxBack.Declaration(), 2);
    PugiCursor odd("<object decl=\"shared\"/>");
    ASSERT_TRUE(boxBack.LoadXml(odd));
    EXPECT_EQ(boxBack.Declaration(), 2);   // another text leaves it
    // A missing decl is not treated like an unknown one: "shared" left the 2 in place, while no
    // attribute at all resets the declaration to 0.
    PugiCursor none("<object/>");
    ASSERT_TRUE(boxBack.LoadXml(none));
    EXPECT_EQ(boxBack.Declaration(), 0);

    TChartElement chart(nullptr, 0, 5, 15, 7);
    SetChartVarName(*chart.Chart, "G");
    SetChartTitle(*chart.Chart, "Sales", kChartTitleMain);
    chart.Chart->Gallery = 5;
    // The style is written as a decimal chart_type, so 0x1100 appears as 4352. The point type is
    // not set here, and the 2 in the expected text is its default.
    chart.Chart->Style = 0x1100;
    PugiCursor chartOut;
    ASSERT_TRUE(chart.StoreXml(chartOut));
    const std::string chartXml =
        "<object type=\"chart\" variable=\"G\"><location X=\"0\" Y=\"5\" Width=\"15\" Height=\"7\"/>"
        "<title>Sales</title><headers><bottom></bottom><left></left><right></right></headers>"
        "<gallery>5</gallery><point_type>2</point_type><chart_type>4352</chart_type><grid>0</grid></object>";
    EXPECT_EQ(chartOut.Xml(), chartXml);

    // Read back, a chart keeps its form; the scope as the attribute says.
    SetChartTitle(*chart.Chart, "L", kChartTitleLeft);
    chart.Chart->PointType = 4;
    chart.Chart->Grid = 3;
    chart.SetDeclaration(1);
    PugiCursor fullOut;
    ASSERT_TRUE(chart.StoreXml(fullOut));
    TChartElement chartBack(nullptr, 0, 0, 1, 1);
    PugiCursor chartIn(fullOut.Xml().c_str());
    ASSERT_TRUE(chartBack.LoadXml(chartIn));
    // The loaded chart is stored again and the two texts are compared. This covers each value the
    // form carries, including the left title, point type and grid changed above, without a check
    // per field.
    PugiCursor again;
    ASSERT_TRUE(chartBack.StoreXml(again));
    EXPECT_EQ(again.Xml(), fullOut.Xml());
    EXPECT_EQ(chartBack.Declaration(), 1);
    EXPECT_EQ(ChartDecimals(*chartBack.Chart), 2);
    // Out-of-range point types keep the default.
    PugiCursor oddChart("<object type=\"chart\" variable=\"\"><point_type>9</point_type></object>");
    TChartElement oddBack(nullptr, 0, 0, 1, 1);
    ASSERT_TRUE(oddBack.LoadXml(oddChart));
    EXPECT_EQ(oddBack.Chart->PointType, 2);
    EXPECT_EQ(oddBack.Declaration(), 0);
}

TEST(XmlForms, PageBreakHoldsOnlyItsLine)
{
    TPageBreakElement page(nullptr, 40);
    PugiCursor out;
    ASSERT_TRUE(page.StoreXml(out));
    EXPECT_EQ(out.Xml(), "<object type=\"page_break\"><location Y=\"40\"/></object>");
    TPageBreakElement back(nullptr, 0);
    PugiCursor in(out.Xml().c_str());
    ASSERT_TRUE(back.LoadXml(in));
    // The form holds no X, so this 1 comes from the element and not from the document.
    EXPECT_EQ(back.X, 1);
    EXPECT_EQ(back.Y, 40);
}

TEST(XmlForms, ImageWritesTheShownFileAndKeepsOrientation)
{
    TImageElement image(nullptr, 2, 3);
    // Both names start as a.bmp and ImageSetFileName then changes the name. The form must carry
    // b.bmp, and loading puts that into StoredFile. The size of 10 by 3 in the expected text is
    // never passed in, so it is the constructor's default.
    image.StoredFile = image.ShownFile = "a.bmp";
    ImageSetFileName(image, "b.bmp");
    image.Orientation = 3;
    image.Stretch = 1;
    PugiCursor out;
    ASSERT_TRUE(image.StoreXml(out));
    EXPECT_EQ(out.Xml(),
              "<object type=\"image\" file=\"b.bmp\"><location X=\"2\" Y=\"3\" Width=\"10\" Height=\"3\"/>"
              "<frame state=\"false\"/><center state=\"true\"/><print_only state=\"false\"/>"
              "<stretch state=\"true\"/><orientation>3</orientation></object>");
    TImageElement back(nullptr, 0, 0);
    PugiCursor in(out.Xml().c_str());
    ASSERT_TRUE(back.LoadXml(in));
    EXPECT_EQ(back.StoredFile, "b.bmp");
    EXPECT_EQ(back.Orientation, 3);
    EXPECT_EQ(back.Stretch, 1);
    // Neither value can be read, yet the load succeeds. Orientation keeps 3 and Centre keeps 1
    // from the earlier load, so a bad value is skipped and not taken as zero.
    PugiCursor bad("<object><orientation>x</orientation><center state=\"maybe\"/></object>");
    ASSERT_TRUE(back.LoadXml(bad));
    EXPECT_EQ(back.Orientation, 3);
    EXPECT_EQ(back.Centre, 1);
}


TEST(XmlForms, FieldsOfBothKindsRoundTrip)
{
    TFieldElement input(nullptr, 4, 2, 12, 1);
    input.Source = "SUMMA";
    input.InputType = kInputNumber;
    input.DecPlaces = 2;
    FieldSetDecl(input, 2);
    FieldSetNullPad(input, true);
    // The number 3 given with the ident is not part of the form, which has only the name. After
    // loading, the name is ID7 and the number is 0.
    FieldSetIdent(input, "ID7", 3);
    input.Comment.SetText(Cp1251("сумма"));
    PugiCursor out;
    ASSERT_TRUE(input.StoreXml(out));
    EXPECT_EQ(out.Xml(),
              "<object type=\"input field\" variable=\"SUMMA\" decl=\"common\"><ident>ID7</ident>"
              "<location X=\"4\" Y=\"2\" Width=\"12\" Height=\"1\"/><comment>" + Cp1251("сумма") +
                  "</comment><printing state=\"true\"/><bold state=\"false\"/><input_type>number</input_type>"
                  "<dec_places>2</dec_places><null_pad state=\"true\"/><no_validation state=\"false\"/></object>");
    TFieldElement back(nullptr, 0, 0, 10, 1);
    PugiCursor in(out.Xml().c_str());
    ASSERT_TRUE(back.LoadXml(in));
    EXPECT_EQ(back.Source, "SUMMA");
    EXPECT_EQ(FieldDecl(back), 2);
    EXPECT_EQ(back.DecPlaces, 2);
    EXPECT_EQ(back.Ident->Name, "ID7");
    EXPECT_EQ(back.Ident->Number, 0);
    EXPECT_TRUE(FieldNullPad(back));

    TFieldElement output(nullptr, 1, 1, 20, 2);
    output.FieldKind = kFieldOutput;
    output.InputType = kInputDbf;   // an output field keeps no input type
    output.Source = "A+B";
    output.Orientation = 1;
    output.Flags |= 0x04;
    TFieldFont font{};
    // The same record layout as the button's font: the height's low byte comes first, the weight
    // is 0x02BC or 700 at byte 16, and the face name starts at byte 28.
    font[0] = 0xF4;
    font[16] = 0xBC;
    font[17] = 0x02;
    std::memcpy(font.data() + 28, "Arial", 5);
    output.Font = font;
    // Three different channel values make a swap visible: as a COLORREF this is red 1, green 2 and
    // blue 3, while equal bytes would hide an exchange of red and blue.
    output.TextColor = 0x00030201;
    PugiCursor out2;
    ASSERT_TRUE(output.StoreXml(out2));
    TFieldElement back2(nullptr, 0, 0, 10, 1);
    PugiCursor in2(out2.Xml().c_str());
    ASSERT_TRUE(back2.LoadXml(in2)) << out2.Xml();
    EXPECT_EQ(back2.FieldKind, kFieldOutput);
    // The DBF type set above does not survive the round trip; an output field comes back with the
    // string type and IsInput 0.
    EXPECT_EQ(back2.InputType, kInputString);
    EXPECT_EQ(back2.IsInput, 0);
    EXPECT_EQ(back2.Orientation, 1);
    EXPECT_EQ(*back2.TextColor, 0x00030201u);
    ASSERT_TRUE(back2.Font.has_value());
    EXPECT_EQ(*back2.Font, font);
    EXPECT_EQ(back2.Flags & 0x05, 0x05);

    // Fields are stricter than frames and images, where odd values are skipped. Here the load
    // itself must fail: for a colour part of 256, which does not fit a byte, for a bare input
    // field, for an unknown input type, and for an unknown or absent object type.
    for (const char* xml : {"<object type=\"output field\"><text_color R=\"256\" G=\"0\" B=\"0\"/></object>",
                            "<object type=\"input field\"/>",
                            "<object type=\"input field\"><input_type>money</input_type></object>",
                            "<object type=\"field\"/>", "<object/>"}) {
        // Each form gets a new field and a new cursor, because a cursor keeps its first error and
        // would carry it into the next case.
        TFieldElement f(nullptr, 0, 0, 10, 1);
        PugiCursor bad(xml);
        EXPECT_FALSE(f.LoadXml(bad)) << xml;
    }
}

TEST(XmlForms, HeaderTitlesOptionsIdentsAndBlock)
{
    // The title has nothing before its tilde, so it is written as a plain title with no alt_title
    // and returns as "Invoice", without the tilde. The part has both halves; they go into two tags
    // and are joined again on loading.
    TBlankHeader header("~Invoice", Cp1251("Продажи~Sales"));
    header.Block = 2;
    BlankSetOption(header, kBlankOptHidden, true);
    BlankSetHelp(header, "B.HLP", 12);
    header.Idents[1].SetText("THIRD");
    // Together the two bytes are 0xFFF3, which as a signed 16-bit number is 65523 - 65536 = -13.
    header.Font[0] = 0xF3;
    header.Font[1] = 0xFF;   // height -13
    // This record uses two-byte numbers, so the face name starts at byte 18 (five numbers of two
    // bytes and eight single bytes) and not at 28 as in the button's font.
    std::memcpy(header.Font.data() + 18, "Arial", 5);
    PugiCursor out("<header/>");
    ASSERT_TRUE(header.StoreXml(out));
    const std::string xml = out.Xml();
    EXPECT_NE(xml.find("<title>Invoice</title><part>" + Cp1251("Продажи") + "</part><alt_part>Sales</alt_part>"),
              std::string::npos) << xml;
    EXPECT_EQ(xml.find("alt_title"), std::string::npos);
    EXPECT_NE(xml.find("<block>2</block>"), std::string::npos);
    EXPECT_NE(xml.find("<hidden state=\"true\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<lfHeight>-13</lfHeight>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<help file=\"B.HLP\" topic=\"12\"/>"), std::string::npos);

    TBlankHeader back("", "");
    PugiCursor in(xml.c_str());
    ASSERT_TRUE(back.LoadXml(in));
    EXPECT_EQ(back.Title.Text(), "Invoice");
    EXPECT_EQ(back.Part.Text(), Cp1251("Продажи~Sales"));
    EXPECT_EQ(back.Block, 2);
    EXPECT_TRUE(BlankOption(back, kBlankOptHidden));
    EXPECT_EQ(back.HelpTopic, 12);
    // The ident must come back at index 1, its own position, although this test puts nothing at
    // index 0.
    EXPECT_EQ(back.Idents[1].Text(), "THIRD");
    EXPECT_EQ(back.Font, header.Font);
    EXPECT_EQ(back.PageSetup, header.PageSetup);

    // Block 9 is not accepted: the load succeeds and the block stays 0, whereas the 2 above was
    // kept.
    TBlankHeader nine("", "");
    PugiCursor bad("<header><block>9</block></header>");
    ASSERT_TRUE(nine.LoadXml(bad));
    EXPECT_EQ(nine.Block, 0);
}

TEST(BlankHeader, CopyTakesEverythingButTheFont)
{
    TBlankHeader header("T", "P");
    // This byte marks the header's font, so a copy that took the font along would not match
    // ProgramDocumentFont().
    header.Font[0] = 0x55;
    header.Block = 3;
    header.SetupProgram = "S.LVX";
    const TBlankHeader copy = CopyBlankHeader(header);
    EXPECT_EQ(copy.Title.Text(), "T");
    EXPECT_EQ(copy.Block, 3);
    EXPECT_EQ(copy.SetupProgram, "S.LVX");
    EXPECT_EQ(copy.Font, ProgramDocumentFont());
}

TEST(BlankHeader, TitleVariants)
{
    std::string first, second;
    SplitAtTilde("One~Two", first, second);
    EXPECT_EQ(first + "|" + second, "One|Two");
    EXPECT_EQ(TitlePart(1, "One~Two"), "One");
    EXPECT_EQ(TitlePart(2, "One~Two"), "Two");
    EXPECT_EQ(TitlePart(1, "One~"), "One");
    // An empty second half falls back to the first, so asking for part 2 of "One~" still gives a
    // usable title.
    EXPECT_EQ(TitlePart(2, "One~"), "One");
    // The tilde is added only when there is a first half, which is why a title such as "~Invoice"
    // loses it on a round trip.
    EXPECT_EQ(JoinTilde("", "Two"), "Two");
    EXPECT_EQ(JoinTilde("One", "Two"), "One~Two");
    EXPECT_EQ(ReplaceTitlePart("One~Two", "Uno"), "Uno~Two");
}

TEST(FontXml, SevenChildrenRoundTripAndAbsentOnesReadAsZero)
{
    TLogFont16 font;
    // Width is set but has no tag in the expected text, so it is lost when a font is stored.
    font.Height = -13, font.Width = 7, font.Weight = 700, font.Italic = 1, font.StrikeOut = 1, font.CharSet = 204;
    std::strcpy(font.FaceName, "Courier New");
    PugiCursor out;
    ASSERT_TRUE(WriteLogFontXml(out, font));
    EXPECT_EQ(out.Xml(), "<object><lfFaceName>Courier New</lfFaceName><lfHeight>-13</lfHeight><lfWeight>700</lfWeight>"
                         "<lfItalic>1</lfItalic><lfUnderline>0</lfUnderline><lfStrikeOut>1</lfStrikeOut>"
                         "<lfCharSet>204</lfCharSet></object>");

    // In the first case the weight tag is absent and reads as 0. In the second, 460 keeps its low
    // byte, 460 - 256 = 204. In the third, the name has 36 characters and the field holds 31 and a
    // terminator, so it ends after "01234".
    struct Case {
        const char* xml;
        int16_t height, weight;
        uint8_t italic, charSet;
        std::string face;
    } cases[] = {
        {"<object><lfFaceName>Arial</lfFaceName><lfHeight>-13</lfHeight><lfItalic>1</lfItalic><lfCharSet>204</lfCharSet></object>",
         -13, 0, 1, 204, "Arial"},
        // A byte field keeps the low byte; a value that is no number stays 0.
        {"<object><lfHeight>x</lfHeight><lfCharSet>460</lfCharSet></object>", 0, 0, 0, 204, ""},
        {"<object><lfFaceName>ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789</lfFaceName></object>", 0, 0, 0, 0,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        PugiCursor in(c.xml);
        TLogFont16 read;
        read.Width = 5;  // fields the form does not store are cleared
        ASSERT_TRUE(ReadLogFontXml(in, read));
        EXPECT_EQ(read.Height, c.height);
        EXPECT_EQ(read.Weight, c.weight);
        EXPECT_EQ(read.Italic, c.italic);
        EXPECT_EQ(read.CharSet, c.charSet);
        EXPECT_EQ(read.Width, 0);
        EXPECT_EQ(std::string(read.FaceName), c.face);
    }
}

TEST(FontXml, FuzzedFormsReadWithinTheRecord)
{
    const std::string valid = "<object><lfFaceName>Times New Roman Cyr</lfFaceName><lfHeight>-16</lfHeight>"
                              "<lfWeight>400</lfWeight><lfItalic>0</lfItalic><lfUnderline>1</lfUnderline>"
                              "<lfStrikeOut>0</lfStrikeOut><lfCharSet>204</lfCharSet></object>";
    // The fixed seed repeats the same sequence of edits on each run, so a failing round can be
    // reproduced.
    std::mt19937 random(41);
    for (int round = 0; round < 400; ++round) {
        std::string xml = valid;
        for (int i = 0, n = 1 + static_cast<int>(random() % 4); i < n; ++i) {
            // One to four edits are made. They erase at most 44 characters of a much longer text,
            // so its size never reaches zero here. A replaced byte may be zero, in which case the
            // cursor sees only the text before it.
            const size_t at = random() % xml.size();
            switch (random() % 3) {
            case 0: xml[at] = static_cast<char>(random()); break;
            case 1: xml.insert(at, std::string(random() % 60, static_cast<char>('A' + random() % 26))); break;
            default: xml.erase(at, random() % 12); break;
            }
        }
        PugiCursor in(xml.c_str());
        TLogFont16 read;
        // The result is ignored because a damaged form may be read or refused. Either way the
        // record has to stay well formed.
        ReadLogFontXml(in, read);
        // The last byte of the name is checked first, and a failure ends the test, so strlen below
        // always finds a terminator inside the array.
        ASSERT_EQ(read.FaceName[31], 0);
        ASSERT_LE(std::strlen(read.FaceName), 31u);
    }
}
