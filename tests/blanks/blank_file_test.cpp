// The binary blank file: byte-exact round trips, older versions, guards,
// failures with their texts, cut files and the new blank file.
#include <windows.h>

#include <gtest/gtest.h>

#include "blank_test_support.h"
#include "blanks/elements/button_element.h"
#include "blanks/elements/chart_element.h"
#include "blanks/elements/checkbox_element.h"
#include "blanks/elements/frame_element.h"
#include "blanks/elements/image_element.h"
#include "blanks/model/blank_guards.h"
#include "blanks/model/blank_model.h"
#include "blanks/model/field_element.h"
#include "core/buf_file_stream.h"
#include "core/message_box.h"
#include "ui/application_base.h"
#include "ui/doc_window.h"
#include "ui/window_base.h"
#include "sample_blanks.h"

namespace {

int Load(TBlankModel& blank, const std::string& bytes, bool headerAndText = false)
{
    auto stream = StreamOf(bytes);
    return blank.LoadBinary(*stream, headerAndText);
}

std::string Store(TBlankModel& blank)
{
    auto stream = EmptyStream();
    EXPECT_FALSE(blank.StoreBinary(*stream));
    return BytesOf(*stream);
}

std::string BadFormatText() { return Cp1251("Неправильный формат файла бланка."); }

// A main window that keeps the program-wide commands sent to it.
std::vector<std::pair<WPARAM, std::string>> Broadcasts;
LRESULT CALLBACK BroadcastSpy(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kMsgAppCommand) {
        Broadcasts.emplace_back(wParam, lParam ? reinterpret_cast<const char*>(lParam) : "");
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

TEST(BlankFile, CurrentVersionRoundTripsByteForByte)
{
    const SampleBlank sample = RichSample();
    const std::string bytes = BuildBlank(sample);
    TBlankModel blank;
    ASSERT_EQ(Load(blank, bytes), 0) << blank.FailureText();

    EXPECT_EQ(blank.Header.Title.Text(), Cp1251("Счёт~Invoice"));
    EXPECT_EQ(BlankTitleText(blank.Header), Cp1251("Счёт"));
    EXPECT_EQ(blank.Header.Block, 3);
    EXPECT_EQ(blank.Header.HelpTopic, 77);
    EXPECT_EQ(blank.Header.SetupProgram, "SETUP.LVX");
    EXPECT_TRUE(BlankOption(blank.Header, kBlankOptInitValidate));
    EXPECT_EQ(BlankCompileOptions(blank.Header).Words[0], 0x0F);
    ASSERT_EQ(blank.Lines.size(), 3u);
    EXPECT_EQ(blank.Lines[0].Text(), Cp1251("Счёт номер"));
    ASSERT_EQ(blank.Elements.size(), 6u);
    EXPECT_EQ(blank.LongestLine, 35);   // the function field ends there; the page break does not count
    const auto& input = static_cast<TFieldElement&>(*blank.Elements[1]);
    EXPECT_EQ(input.Source, "NUMBER");
    EXPECT_EQ(input.DecPlaces, 2);
    EXPECT_EQ(input.Ident->Name, "ID1");
    EXPECT_EQ(input.Comment.Text(), Cp1251("номер"));
    const auto& output = static_cast<TFieldElement&>(*blank.Elements[2]);
    EXPECT_EQ(*output.TextColor, 0x00FF0000u);
    EXPECT_EQ(output.Orientation, 2);
    EXPECT_TRUE(output.Font.has_value());
    EXPECT_EQ(static_cast<TFieldElement&>(*blank.Elements[3]).Function, "Pick");
    EXPECT_EQ(static_cast<TImageElement&>(*blank.Elements[5]).StoredFile, "pic.bmp");
    ASSERT_EQ(blank.Formulae.size(), 3u);
    ASSERT_EQ(blank.Events.size(), 2u);
    EXPECT_EQ(blank.Events[1]->Options, 6);
    EXPECT_EQ(blank.Tail[0], 4u);
    EXPECT_EQ(blank.Tail[3], 0xDEADBEEFu);

    EXPECT_EQ(Store(blank), bytes);
}

// Charts, buttons and check boxes keep their stored data byte for byte,
// also old records without a button name or with a font bit that the record
// does not carry; in every format version that guards them.
TEST(BlankFile, ChartButtonAndCheckboxRoundTripByteForByte)
{
    for (int version = 0; version < 3; ++version) {
        SampleBlank sample = StoredKindsSample();
        if (version == 1)
            sample.Zarevik = true;
        if (version == 2) {
            sample.Minor = 20;
            sample.Index = 0;
            sample.PageSetup = std::string("\x0A\0\x14\0\x0A\0\x14\0\x5A\0", 10);
        }
        const std::string bytes = BuildBlank(sample);
        TBlankModel blank;
        ASSERT_EQ(Load(blank, bytes), 0) << version << ": " << blank.FailureText();
        ASSERT_EQ(blank.Elements.size(), 11u);
        const auto& button = dynamic_cast<TButtonElement&>(*blank.Elements[6]);
        EXPECT_EQ(button.Text.Text(), Cp1251("Печать|счёта"));
        EXPECT_EQ(button.Name.Text(), Cp1251("Кнопка1"));
        EXPECT_TRUE(button.Font.HasFont());
        EXPECT_EQ(button.PictureFile.Text(), "print.ico");
        const auto& old = dynamic_cast<TButtonElement&>(*blank.Elements[7]);
        EXPECT_EQ(old.EventName.Text(), "Shift+F5");
        // A record older than names reads without a name or a font of its
        // own (its font bit notwithstanding).
        EXPECT_EQ(old.Name.Text(), "");
        EXPECT_FALSE(old.Font.HasFont());
        const auto& box = dynamic_cast<TCheckboxElement&>(*blank.Elements[8]);
        EXPECT_EQ(box.Variable.Text(), Cp1251("Опция1"));
        EXPECT_EQ(box.Declaration(), 2);
        EXPECT_TRUE(box.Font.HasFont());
        EXPECT_EQ(dynamic_cast<TCheckboxElement&>(*blank.Elements[9]).Declaration(), 1);
        const auto& chart = dynamic_cast<TChartElement&>(*blank.Elements[10]);
        EXPECT_EQ(ChartElementVariable(&chart), Cp1251("ГРАФИК"));
        EXPECT_EQ(chart.Chart->Gallery, 5);
        EXPECT_EQ(chart.Declaration(), 2);
        EXPECT_EQ(chart.TypeName().Str(), Cp1251("График ГРАФИК"));
        if (version < 2) {
            // Every button is written in the current form: the old one with
            // its (empty) name and its flags from what it holds.
            SampleBlank written = sample;
            written.Elements[7] = {7, 14, 6, 8, 1, 0, 1, 1, 1, 0x00, 0, 1,
                                   ButtonData("Old", "Shift+F5", "note", "", "", "", 1, 0x00)};
            EXPECT_EQ(Store(blank), BuildBlank(written)) << version;
        } else {
            // An old unguarded file is written in the current format, with the
            // kinds' data unchanged.
            const std::string current = Store(blank);
            TBlankModel again;
            ASSERT_EQ(Load(again, current), 0) << again.FailureText();
            EXPECT_EQ(dynamic_cast<TChartElement&>(*again.Elements[10]).Chart->Scale, 0.5);
            EXPECT_EQ(dynamic_cast<TButtonElement&>(*again.Elements[6]).Font.FontRecord()->at(4), 0x22);
            EXPECT_EQ(Store(again), current);
        }
    }
    // A button cut inside its picture name, or a chart inside its numbers,
    // fails the load.
    const std::string bytes = BuildBlank(StoredKindsSample());
    for (const std::string& cut : {std::string("print.ic"), Cp1251("Сумма")}) {
        const size_t at = bytes.find(cut);
        ASSERT_NE(at, std::string::npos);
        TBlankModel blank;
        EXPECT_EQ(Load(blank, bytes.substr(0, at + cut.size() - 2)), 1) << at;
    }
}

TEST(BlankFile, OlderVersionsReadAndWriteBackInTheCurrentOne)
{
    struct Case { int minor, index; bool extra, options8Cleared, events, oldPageSetup, font; };
    for (const Case& c : {Case{10, 0, false, false, false, false, false}, Case{20, 0, false, false, false, true, true},
                          Case{29, 0, false, false, false, false, true}, Case{31, 0, true, true, false, false, true},
                          Case{33, 5, true, false, false, false, true}, Case{33, 7, true, false, true, false, true}}) {
        SCOPED_TRACE(c.minor * 1000 + c.index);
        SampleBlank old = RichSample();
        old.Minor = c.minor;
        old.Index = c.index;
        old.Options[12] = 0x04;   // autorun, no setup or help
        old.Block = 0;
        if (c.oldPageSetup)
            old.PageSetup = std::string("\x0A\0\x14\0\x0A\0\x14\0\x5A\0", 10);
        TBlankModel blank;
        ASSERT_EQ(Load(blank, BuildBlank(old)), 0) << blank.FailureText();
        EXPECT_EQ(blank.Elements.size(), 6u);
        EXPECT_EQ(blank.Header.Block, 0);
        EXPECT_EQ(blank.Header.OptionBytes[8], c.options8Cleared ? 0 : 0xAB);
        EXPECT_EQ(BlankOption(blank.Header, kBlankOptAutorun), !c.options8Cleared);
        EXPECT_EQ(blank.Events.size(), c.events ? 2u : 0u);
        EXPECT_EQ(blank.Tail[0], 4u);
        EXPECT_EQ(blank.Tail[1], c.events ? 2u : 0u);
        EXPECT_EQ(blank.Header.Idents[0].Text(), c.extra ? Cp1251("ДАТА") : "");
        // Before 1.31 the blank takes the program's compile options.
        EXPECT_EQ(BlankUsesCompiler(blank.Header), c.minor >= 31);
        EXPECT_EQ(blank.Header.PageSetup[2], c.font ? 0x0A : 0);
        if (c.oldPageSetup) {
            EXPECT_EQ(blank.Header.PageSetup[10], 0x5A);   // the scale of the old form
        }

        // Written back: version 1.34, index 127, all blocks, guards.
        SampleBlank now = old;
        now.Minor = 34;
        now.Index = 127;
        if (c.options8Cleared)
            for (int i = 8; i < 16; ++i)
                now.Options[i] = 0;
        now.Options[12] = BlankOption(blank.Header, kBlankOptAutorun) ? 0x04 : 0;
        if (c.minor < 31) {
            now.Options[0] = 0;
            now.Options[2] = 0;
        }
        if (!c.font) {
            now.Font = std::string(50, '\0');
            now.PageSetup.clear();
        } else if (c.oldPageSetup) {
            now.PageSetup = std::string("\x0A\0\x14\0\x0A\0\x14\0\x5A\0\0\0\0\0", 14);
        }
        if (!c.extra) {
            for (auto& ident : now.Idents)
                ident.clear();
            now.IdentFlags = 3;
            now.Reserved = 0;
        }
        if (!c.events) {
            now.Events.clear();
            for (int i = 1; i < 5; ++i)
                now.Tail[i] = 0;
        }
        EXPECT_EQ(Store(blank), BuildBlank(now));
    }
}

TEST(BlankFile, ElementGuardFailsAChangedXWhereItHasAWidth)
{
    const std::string field = FieldData("NUMBER", 0, 1, 0, 2, "", "", "", 0x03, "", 0x08, 0, "", 0, 0);
    const SampleElement frame{1, 0, 7, 12, 3, 1, 0, 1, 0, 0, 1, 1, ""};
    const SampleElement input{2, 0, 9, 8, 1, 0x84, 1, 1, 4, 0x08, 0, 1, field};
    struct Layout {
        const char* Name;
        std::vector<SampleElement> Before;
        SampleElement Changed;
    };
    const Layout layouts[] = {
        {"lone frame", {}, frame},
        {"lone field", {}, input},
        {"last of three", {frame, SampleElement{1, 30, 2, 5, 1, 0, 0, 1, 0, 0, 1, 1, ""}}, input},
    };
    struct Version { int Minor, Index; };
    for (const Version v : {Version{33, 5}, Version{34, 127}})
        for (bool zarevik : {false, true})
            for (const Layout& layout : layouts) {
                // A line where this element's guard has a width (it does
                // not depend on x), so that every layout meets a mismatch.
                SampleElement placed = layout.Changed;
                while (ComputeElementGuard(zarevik ? 1 : 0, v.Index, 0, static_cast<std::int16_t>(placed.Y),
                                           static_cast<std::int16_t>(placed.Width),
                                           static_cast<std::int16_t>(placed.Height)).Width == 0)
                    ++placed.Y;
                int failed = 0;
                for (int x = 1; x <= 40; ++x) {
                    SCOPED_TRACE(std::string(layout.Name) + " 1." + std::to_string(v.Minor) +
                                 (zarevik ? " ZAREVIK x=" : " x=") + std::to_string(x));
                    SampleBlank s;
                    s.Minor = v.Minor;
                    s.Index = v.Index;
                    s.Zarevik = zarevik;
                    SampleElement changed = placed;
                    changed.X = x + 1;
                    changed.GuardX = x;   // the file's x was changed after writing
                    s.Elements = layout.Before;
                    s.Elements.push_back(changed);
                    const TElementGuard g =
                        ComputeElementGuard(zarevik ? 1 : 0, v.Index, static_cast<std::int16_t>(x),
                                            static_cast<std::int16_t>(changed.Y), static_cast<std::int16_t>(changed.Width),
                                            static_cast<std::int16_t>(changed.Height));
                    const std::string bytes = BuildBlank(s);
                    // The page block alone already fails: the element, not what follows it.
                    TBlankModel page;
                    EXPECT_EQ(Load(page, bytes, true), g.Width > 0 ? 1 : 0);
                    TBlankModel blank;
                    const int result = Load(blank, bytes);
                    EXPECT_EQ(result, g.Width > 0 ? 1 : 0);
                    if (result != 0) {
                        EXPECT_EQ(blank.FailureText(), BadFormatText());
                        ++failed;
                    } else {
                        EXPECT_EQ(blank.Elements.size(), s.Elements.size());
                    }
                }
                EXPECT_GT(failed, 0) << layout.Name;
            }
    // A plain blank (first edition, index 0) carries no guards at all.
    SampleBlank plain;
    plain.Index = 0;
    plain.Minor = 31;
    plain.Elements = {{1, 2, 7, 12, 3, 1, 0, 1, 0, 0x00, 1, 1, ""}};
    TBlankModel blank;
    ASSERT_EQ(Load(blank, BuildBlank(plain)), 0);
    EXPECT_EQ(BuildElement(plain, plain.Elements[0]).size(), 17u);
}

// A marker that announces another guard width than the element's own stops
// the load at that element, first, middle or last; reading on by the
// expected width would take the next bytes out of step.
TEST(BlankFile, AnotherGuardMarkerStopsTheLoadAtItsElement)
{
    SampleBlank s;
    s.Minor = 34;
    s.Index = 127;
    s.Zarevik = true;
    for (int y = 0; s.Elements.size() < 3 && y < 200; ++y)
        if (ComputeElementGuard(1, 127, 2, static_cast<std::int16_t>(y), 12, 3).Width > 0)
            s.Elements.push_back(SampleElement{1, 2, y, 12, 3, 1, 0, 1, 0, 0, 1, 1, ""});
    ASSERT_EQ(s.Elements.size(), 3u);
    TBlankModel whole;
    ASSERT_EQ(Load(whole, BuildBlank(s)), 0) << whole.FailureText();
    for (std::size_t at = 0; at < s.Elements.size(); ++at) {
        const SampleElement& e = s.Elements[at];
        const std::uint8_t own = ComputeElementGuard(1, 127, static_cast<std::int16_t>(e.X), static_cast<std::int16_t>(e.Y),
                                                     static_cast<std::int16_t>(e.Width),
                                                     static_cast<std::int16_t>(e.Height)).Marker;
        for (int marker : {0x40, 0x80, 0xC0}) {
            if (marker == own)
                continue;
            SCOPED_TRACE("element " + std::to_string(at) + " marker " + std::to_string(marker));
            SampleBlank changed = s;
            changed.Elements[at].Marker = marker;
            TBlankModel blank;
            EXPECT_EQ(Load(blank, BuildBlank(changed)), 1);
            EXPECT_EQ(blank.FailureText(), BadFormatText());
        }
    }
}

TEST(BlankFile, HeaderSealAndFormatLine)
{
    SampleBlank s = RichSample();
    s.SealTitleLength = static_cast<int>(s.Title.size()) + 1;   // the title was changed after writing
    TBlankModel blank;
    EXPECT_EQ(Load(blank, BuildBlank(s)), 1);
    EXPECT_EQ(blank.FailureText(), BadFormatText());

    // Below minor 34 there is no seal and the block stays 0.
    SampleBlank old;
    old.Minor = 33;
    old.Block = 5;
    ASSERT_EQ(Load(blank, BuildBlank(old)), 0);
    EXPECT_EQ(blank.Header.Block, 0);

    // The older format lines read as the current ones.
    SampleBlank older;
    older.FormatLine = " \xCB\xC2(w) : \xD4\xEE\xF0\xEC\xE0\xF2 \xE1\xEB\xE0\xED\xEA\xE0 \xC7\xC0\xD0\xC5\xC2\xC8\xCA";
    older.Zarevik = true;   // its guards are those of the second edition
    older.Elements = {{1, 2, 7, 12, 3, 1, 0, 1, 0, 0, 1, 1, ""}};
    ASSERT_EQ(Load(blank, BuildBlank(older)), 0) << blank.FailureText();
    EXPECT_TRUE(BlankIsZarevik(blank.Header));

    struct Case { int index; std::string text; };
    for (const Case& c : {Case{5, "XYZ 8.617" + Cp1251(": формат бланка не поддерживается этой версией программы.")},
                          Case{130, Cp1251("Для открытия этого бланка необходима более поздняя версия программы.")}}) {
        SampleBlank foreign;
        foreign.FormatLine = "XYZ";
        foreign.Index = c.index;
        EXPECT_EQ(Load(blank, BuildBlank(foreign)), 1);
        EXPECT_EQ(blank.FailureText(), c.text);
    }
    EXPECT_EQ(Load(blank, std::string("\x05\x00", 2)), 1);   // the format line cannot be read
    EXPECT_EQ(blank.FailureText(), BadFormatText());
}

TEST(BlankFile, ForeignKindsFailTheLoad)
{
    for (int kind : {0, 5, 9}) {
        SampleBlank s;
        s.Elements = {{kind, 2, 7, 12, 3, 0, 0, 0, 0, 0, 1, 1, ""}};
        TBlankModel blank;
        EXPECT_EQ(Load(blank, BuildBlank(s)), 1) << kind;
        EXPECT_EQ(blank.FailureText(), BadFormatText());
    }
    // A wrong data block marker.
    SampleBlank s;
    std::string bytes = BuildBlank(s);
    const auto marker = bytes.find("(w) : \xC4");
    ASSERT_NE(marker, std::string::npos);
    bytes[marker + 7] = 'X';
    TBlankModel blank;
    EXPECT_EQ(Load(blank, bytes), 1);
}

TEST(BlankFile, CutFilesAndHeaderOnlyReads)
{
    const std::string bytes = BuildBlank(RichSample());
    TBlankModel blank;
    // Cut before the tail or inside it: loads with zero numbers.
    for (size_t cut : {size_t(20), size_t(7), size_t(1)}) {
        ASSERT_EQ(Load(blank, bytes.substr(0, bytes.size() - cut)), 0) << cut;
        EXPECT_EQ(blank.Tail[0], 0u);
        EXPECT_EQ(blank.Tail[3], 0u);
        EXPECT_EQ(blank.Events.size(), 2u);
    }
    // Cut inside the events: the load fails.
    EXPECT_EQ(Load(blank, bytes.substr(0, bytes.size() - 24)), 1);
    // Header and text only: the rest is not read.
    ASSERT_EQ(Load(blank, bytes.substr(0, bytes.size() - 60), true), 0);
    EXPECT_EQ(blank.Elements.size(), 6u);
}

TEST(BlankFile, NewBlankFileReadsBackAsOneLineAndOneFormula)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "lv_blank_new.blw";
    DeleteFileA(path.c_str());
    WNDCLASSA spyClass{};
    spyClass.lpfnWndProc = BroadcastSpy;
    spyClass.hInstance = GetModuleHandleA(nullptr);
    spyClass.lpszClassName = "LvBlankFileSpy";
    RegisterClassA(&spyClass);
    const HWND spy = CreateWindowA("LvBlankFileSpy", "", 0, 0, 0, 0, 0, nullptr, nullptr, spyClass.hInstance, nullptr);
    const auto savedWindows = BoxWindows;
    auto* app = new TApplicationBase("blank file");
    app->MainWindow = new TWindowBase(nullptr);
    app->MainWindow->HWnd = spy;
    Broadcasts.clear();
    TBlankModel owner;
    ASSERT_TRUE(CreateBlankFile(owner.Header, path));
    EXPECT_EQ(owner.Header.Title.Text(), Cp1251("Без названия"));
    // The lists of blank files are told of the new file.
    ASSERT_EQ(Broadcasts.size(), 1u);
    EXPECT_EQ(Broadcasts[0], std::make_pair(WPARAM(kCommandBlankFileWritten), path));
    // An existing file is replaced only when the user agrees.
    EXPECT_FALSE(CreateBlankFile(owner.Header, path));
    EXPECT_FALSE(CreateBlankFile(owner.Header, path, [] { return true; }));
    EXPECT_EQ(Broadcasts.size(), 1u);
    app->MainWindow->HWnd = nullptr;
    delete app;
    BoxWindows = savedWindows;
    DestroyWindow(spy);

    TBufFileStream* stream = TBufFileStream::Init(ShortStr(path), FileModeRead | FileFlagNoRetry);
    ASSERT_NE(stream, nullptr);
    TBlankModel blank;
    blank.Tail[0] = 9;
    EXPECT_EQ(blank.LoadBinary(*stream), 0) << blank.FailureText();
    CloseStream(stream);
    ASSERT_EQ(blank.Lines.size(), 1u);
    EXPECT_EQ(blank.Lines[0].Text(), " ");
    EXPECT_TRUE(blank.Elements.empty());
    ASSERT_EQ(blank.Formulae.size(), 1u);
    EXPECT_EQ(blank.Formulae[0].Text(), " ");
    EXPECT_TRUE(blank.Events.empty());
    EXPECT_EQ(blank.Tail[0], 0u);
    EXPECT_EQ(blank.Header.Part.Text(), Cp1251("Временный раздел"));
    DeleteFileA(path.c_str());
}

TEST(BlankFile, StoringTrimsLinesButKeepsTheCaretLine)
{
    TBlankModel blank;
    blank.Lines = {TTextLine("a  "), TTextLine("b   "), TTextLine("c ")};
    blank.IndexLine = 1;
    const std::string bytes = Store(blank);
    EXPECT_EQ(blank.Lines[0].Text(), "a");
    EXPECT_EQ(blank.Lines[1].Text(), "b   ");
    TBlankModel back;
    ASSERT_EQ(Load(back, bytes), 0);
    EXPECT_EQ(back.Lines[1].Text(), "b");
    EXPECT_EQ(back.Header.Major * 100 + back.Header.Minor, 134);
    EXPECT_EQ(FormatVersionIndex(back.Header), 127);
}
