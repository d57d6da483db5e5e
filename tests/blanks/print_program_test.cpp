// The print program's reader and renderer: a script as the viewer writes
// it read back and rendered as text pages; refused scripts with their
// line; mutated scripts never crash the reader or the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "blank_script_support.h"
#include "print_script_sample.h"
#include "outside/lvprint/print_script.h"
#include "outside/lvprint/text_pages.h"

namespace {


// Exercises the print program in two stages: ReadPrintScript turns script text into a TPrintScript
// or returns false with a line and a reason, and RenderTextPages turns an accepted script into
// rows of text cut into pages. The tests cover the sample script, frames and page breaks at their
// limits, a table of refused scripts, and random edits of the sample. Lines and columns in scripts
// count from 1, while the Rows vector counts from 0.
TEST(PrintProgram, ScriptIsReadAndRenderedAsPages)
{
    TPrintScript script;
    TPrintScriptError error;
    ASSERT_TRUE(ReadPrintScript(FilledBlankPrintScript(), script, error)) << error.Line << " " << error.Reason;
    EXPECT_EQ(script.Description, Cp("Счёт \"Б\""));
    EXPECT_TRUE(script.Landscape);
    EXPECT_DOUBLE_EQ(script.Margins[0], 1.5);
    // The sample sets the left, right and bottom margins but no top one, so this entry is 0.
    EXPECT_DOUBLE_EQ(script.Margins[1], 0);
    EXPECT_DOUBLE_EQ(script.Scale, 0.85);
    ASSERT_EQ(script.Texts.size(), 6u);
    EXPECT_TRUE(script.Texts[4].Bold);
    EXPECT_FALSE(script.Texts[0].Bold);

    const std::vector<TTextPage> pages = RenderTextPages(script);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Rows, (std::vector<std::string>{Cp("  Счёт на оплату \"Б\""), "",
                                                       Cp("Сумма: 1 234,50 р. first"), "",
                                                       "                   third"}));
    const std::string border = "+" + std::string(28, '-') + "+";
    EXPECT_EQ(pages[1].FirstLine, 6);
    EXPECT_EQ(pages[1].Rows, (std::vector<std::string>{"", "", Cp("Вторая страница"), border, border}));

    const std::string printout = PrintoutText(script, "Microsoft Word");
    EXPECT_EQ(printout.find(Cp("Счёт \"Б\"\r\nMicrosoft Word; альбомная; поля 1.5 0 1.5 1.5 см; масштаб 0.85\r\n\f\r\n")),
              0u);
    EXPECT_EQ(std::count(printout.begin(), printout.end(), '\f'), 2);
}

TEST(PrintProgram, FramesAndBreaksAtTheEdges)
{
    TPrintScript script;
    TPrintScriptError error;
    ASSERT_TRUE(ReadPrintScript(Cp("функция печать\n"
                                   "ВСТАВИТЬ_РАМКУ(2,1,3,0)\n"
                                   "вставить_рамку(1,2,0,3)\n"
                                   "ВСТАВИТЬ_РАМКУ(3,2,2,3)\n"
                                   "ВЫВЕСТИ( 4 , 3 , \"x\" , НЕТ )\n"
                                   "КОНЕЦ_СТРАНИЦЫ(1)\n"
                                   "КОНЕЦ_СТРАНИЦЫ(40)\n"
                                   "КОНЕЦ_ФУНКЦИИ"),
                                script, error))
        << error.Line << " " << error.Reason;
    const std::vector<TTextPage> pages = RenderTextPages(script);
    // Breaks at the first line and below the last one make no pages.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].Rows, (std::vector<std::string>{" ----", "| +-+", "| |x|", "| +-+"}));
}

TEST(PrintProgram, PageSizedFramesAreDrawnByTheirEdgesAndBoundedInTotal)
{
    const std::string head = Cp("ФУНКЦИЯ ПЕЧАТЬ\n"), end = Cp("КОНЕЦ_ФУНКЦИИ\n");
    const std::string largest = Cp("ВСТАВИТЬ_РАМКУ(1,1,999,10000)\n");  // 22000 edge cells
    auto framed = [&](int count) {
        std::string frames;
        for (int i = 0; i < count; ++i)
            frames += largest;
        return head + frames + end;
    };
    TPrintScript script;
    TPrintScriptError error;
    ASSERT_TRUE(ReadPrintScript(framed(3), script, error)) << error.Reason;
    const std::vector<TTextPage> pages = RenderTextPages(script);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].Rows.size(), 10000u);
    const std::string edge = "+" + std::string(998, '-') + "+";
    EXPECT_EQ(pages[0].Rows[0], edge);
    EXPECT_EQ(pages[0].Rows[5000], "|" + std::string(998, ' ') + "|");
    EXPECT_EQ(pages[0].Rows[9999], edge);
    // the 910th such frame passes the bound: the script is refused at its line
    EXPECT_TRUE(ReadPrintScript(framed(909), script, error)) << error.Reason;
    // 909 frames make 19,998,000 edge cells and 910 make 20,020,000, so the bound falls between
    // the two.
    EXPECT_FALSE(ReadPrintScript(framed(1000), script, error));
    EXPECT_EQ(error.Line, 1 + 910);
    EXPECT_FALSE(error.Reason.empty());
}

TEST(PrintProgram, RefusedScriptsNameTheirLine)
{
    const std::string head = Cp("ФУНКЦИЯ ПЕЧАТЬ\n"), end = Cp("КОНЕЦ_ФУНКЦИИ\n");
    struct Case {
        std::string text;
        int line;
    };
    const Case cases[] = {
        {"", 0},
        {Cp("ВЫВЕСТИ(1,1,\"a\")\n"), 1},
        {head, 0},
        {head + end + Cp("ВЫВЕСТИ(1,1,\"a\")\n"), 3},
        {head + Cp("ВЫВЕСТИ(0,1,\"a\")\n") + end, 2},
        {head + Cp("ВЫВЕСТИ(1,10001,\"a\")\n") + end, 2},
        {head + Cp("ВЫВЕСТИ(1,1,\"a)\n") + end, 2},
        {head + Cp("ВЫВЕСТИ(1,1,\"a\"\"\")x\n") + end, 2},
        {head + Cp("ВЫВЕСТИ(1,1,\"") + std::string(256, 'a') + "\")\n" + end, 2},
        {head + Cp("ВЫВЕСТИ(1,1,\"a\",МОЖЕТ)\n") + end, 2},
        {head + Cp("ВЫВЕСТИ(1,99999999999,\"a\")\n") + end, 2},
        {head + "\n\nLeftMargin = 101\n" + end, 4},
        {head + "DrawScale = -1\n" + end, 2},
        {head + "DrawScale = 1e308\n" + end, 2},
        {head + Cp("Landscape = ВОЗМОЖНО\n") + end, 2},
        {head + "Description = \"a\" b\n" + end, 2},
        {head + "Colour = 1\n" + end, 2},
        {head + Cp("ВСТАВИТЬ_РАМКУ(1,1,2)\n") + end, 2},
        {head + Cp("ВСТАВИТЬ_РАМКУ(1,1,2,2,11)\n") + end, 2},
        {head + Cp("КОНЕЦ_СТРАНИЦЫ()\n") + end, 2},
        {head + Cp("НАПЕЧАТАТЬ(1)\n") + end, 2},
        {head + std::string("\0", 1) + end, 0},
    };
    for (const Case& c : cases) {
        TPrintScript script;
        TPrintScriptError error;
        EXPECT_FALSE(ReadPrintScript(c.text, script, error)) << c.text;
        EXPECT_EQ(error.Line, c.line) << c.text;
        EXPECT_FALSE(error.Reason.empty()) << c.text;
    }
}

TEST(PrintProgram, MutatedScriptsNeverCrash)
{
    // mt19937 gives the same numbers for the same seed everywhere, so a failing round can be
    // repeated.
    std::mt19937 random(4711);
    const std::string sample = FilledBlankPrintScript();
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text = sample;
        const int edits = 1 + int(random() % 6);
        // A cut at position 0 empties the text, and the modulo below would then divide by zero.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = random() % text.size();
            switch (random() % 5) {
            case 0: text[at] = char(random() % 256); break;
            case 1: text.erase(at, 1 + random() % 8); break;
            // The literal has 17 characters, the newline included; the modulo keeps its
            // terminating zero out.
            case 2: text.insert(at, 1, "(),\"=0123456789-\n"[random() % 17]); break;
            case 3: text.insert(at, text.substr(at, random() % 40)); break;
            default: text.resize(at); break;
            }
        }
        TPrintScript script;
        TPrintScriptError error;
        if (!ReadPrintScript(text, script, error)) {
            EXPECT_FALSE(error.Reason.empty());
            continue;
        }
        ++read;
        // The limit on a row leaves room for a text of 255 characters starting at kMostColumn; the
        // table above has one of 256 refused.
        for (const TTextPage& page : RenderTextPages(script))
            for (const std::string& row : page.Rows)
                ASSERT_LE(row.size(), std::size_t(kMostColumn + 255));
    }
    // If every edited script were refused, the renderer would not have run at all.
    EXPECT_GT(read, 0);
}

}  // namespace
