// The box-drawing recognition of DOS blanks: rectangles and lines from
// single and double strokes, shared sides, mixed boxes, plain rules, and
// mutated drawings that must never crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "editors/box_graph.h"

namespace {

// Code page 866 box characters by a readable letter.
std::string BoxChars(const std::string& picture)
{
    std::string out;
    for (char c : picture) {
        switch (c) {
            case '[': out += char(218); break;  // ┌
            case ']': out += char(191); break;  // ┐
            case '{': out += char(192); break;  // └
            case '}': out += char(217); break;  // ┘
            case '-': out += char(196); break;  // ─
            case '|': out += char(179); break;  // │
            case 'T': out += char(194); break;  // ┬
            case 'L': out += char(193); break;  // ┴
            case 'F': out += char(201); break;  // ╔
            case '7': out += char(187); break;  // ╗
            case 'J': out += char(188); break;  // ╝
            case 'l': out += char(200); break;  // ╚
            case '=': out += char(205); break;  // ═
            case 'I': out += char(186); break;  // ║
            case 'a': out += char(213); break;  // ╒
            case 'b': out += char(184); break;  // ╕
            case 'c': out += char(212); break;  // ╘
            case 'd': out += char(190); break;  // ╛
            // Other characters pass through as text. The letters a to d are taken by the corners
            // that mix single and double strokes, and a plus sign is not translated here.
            default: out += c;
        }
    }
    return out;
}

struct Counts {
    int rects1 = 0, rects2 = 0, hlines = 0, vlines = 0;
    bool operator==(const Counts&) const = default;
};

// Load has to come before Analyze, which fills the rectangles and the two line lists. Sides used
// by a rectangle are not listed again as lines, so a plain box gives one rectangle and no lines.
Counts Analyse(const std::vector<std::string>& picture)
{
    std::vector<std::string> lines;
    for (const std::string& row : picture)
        lines.push_back(BoxChars(row));
    TGraph graph;
    graph.Load(lines);
    graph.Analyze();
    Counts counts;
    // Style 1 is the single stroke; any other style is counted as double.
    for (const TGraphRectangle& rect : graph.Rects)
        (rect.Style == 1 ? counts.rects1 : counts.rects2)++;
    counts.hlines = graph.HLines.Count();
    counts.vlines = graph.VLines.Count();
    return counts;
}

}  // namespace

TEST(BoxGraph, RectanglesAndLines)
{
    struct Case {
        const char* name;
        std::vector<std::string> picture;
        Counts expected;
    };
    // Two cells sharing a side give two rectangles and no separate line for the wall between them.
    const Case cases[] = {
        {"no box characters", {"xyz 0", "+ ?!"}, {}},
        {"single box", {"[-]", "| |", "{-}"}, {1, 0, 0, 0}},
        {"double box", {"F=7", "I I", "l=J"}, {0, 1, 0, 0}},
        {"two cells share a side", {"[-T-]", "| | |", "{-L-}"}, {2, 0, 0, 0}},
        // Double top and bottom (long) and single sides (short): no rectangle.
        {"mostly double box", {"a=======b", "|       |", "c=======d"}, {0, 0, 2, 2}},
        {"a rule alone", {"", "-----"}, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Counts got = Analyse(c.picture);
        // Compared one by one, so that a failure names the count that is wrong.
        EXPECT_EQ(got.rects1, c.expected.rects1);
        EXPECT_EQ(got.rects2, c.expected.rects2);
        EXPECT_EQ(got.hlines, c.expected.hlines);
        EXPECT_EQ(got.vlines, c.expected.vlines);
    }
}

TEST(BoxGraph, CoordinatesAreDoubled)
{
    TGraph graph;
    std::vector<std::string> lines{"", BoxChars("  -----")};
    graph.Load(lines);
    graph.Analyze();
    ASSERT_EQ(graph.HLines.Count(), 1);
    // Column c, counted from 0, spans 2c to 2c + 2 with its centre at 2c + 1; rows work the same
    // way. A rule reaches the outer borders of its end cells, so columns 2 to 6 give 4 and 14.
    const TGraphLine& rule = *graph.HLines.Items[0];
    EXPECT_EQ(rule.X1, 4);   // the left border of column 2
    EXPECT_EQ(rule.X2, 14);  // the right border of column 6
    EXPECT_EQ(rule.Y1, 3);   // the centre of row 1

    TGraph box;
    std::vector<std::string> boxLines{BoxChars(" [--]"), BoxChars(" |  |"), BoxChars(" {--}")};
    box.Load(boxLines);
    box.Analyze();
    ASSERT_EQ(box.Rects.size(), 1u);
    // Corners lie on the centres of their characters instead: columns 1 and 4 give 3 and 9, rows 0
    // and 2 give 1 and 5.
    EXPECT_EQ(box.Rects[0].X1, 3);
    EXPECT_EQ(box.Rects[0].Y1, 1);
    EXPECT_EQ(box.Rects[0].X2, 9);
    EXPECT_EQ(box.Rects[0].Y2, 5);
}

TEST(BoxGraph, MutatedDrawingsNeverCrash)
{
    std::mt19937 random(11);
    const std::vector<std::string> base{BoxChars("[-T-]   F==7"), BoxChars("| | |   I  I"), BoxChars("{-L-}   l==J"), BoxChars("-----")};
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> lines = base;
        const int changes = 1 + int(random() % 6);
        for (int i = 0; i < changes; ++i) {
            std::string& row = lines[random() % lines.size()];
            const std::size_t at = random() % (row.size() + 1);
            // The codes 176 to 225 take in all the box characters used above and some neighbours
            // that are not strokes.
            const char c = char(176 + random() % 50);
            // The position can equal the row's length, which suits an insertion but not a removal,
            // so it is pulled back to the last character. An empty row can only grow.
            if (random() % 3 == 0 && !row.empty())
                row.erase(std::min(at, row.size() - 1), 1);
            else
                row.insert(at, 1, c);
        }
        // Every fiftieth round, the first included, adds a rule 300 characters long, more than a
        // byte can count.
        if (round % 50 == 0)
            lines.push_back(std::string(300, char(196)));
        TGraph graph;
        graph.Load(lines);
        graph.Analyze();
        // Whatever is found lies on the drawing, its corners on box characters.
        std::int32_t width = 0;
        // Rows differ in length after the edits, so the widest one sets the limit.
        for (const std::string& row : lines)
            width = std::max(width, std::int32_t(row.size()));
        const std::int32_t height = std::int32_t(lines.size());
        auto boxAt = [&](std::int32_t x, std::int32_t y) {
            // Undoes 2c + 1: 9 gives column 4. The parity test also rejects negative values, whose
            // remainder is never 1, and the row is checked before it is used as an index.
            const std::int32_t column = (x - 1) / 2, row = (y - 1) / 2;
            return x % 2 == 1 && y % 2 == 1 && row < height && column < std::int32_t(lines[std::size_t(row)].size()) &&
                   BoxCode(static_cast<unsigned char>(lines[std::size_t(row)][std::size_t(column)])) != 0;
        };
        for (const TGraphRectangle& rect : graph.Rects) {
            EXPECT_TRUE(rect.X1 < rect.X2 && rect.Y1 < rect.Y2) << round;
            EXPECT_TRUE(boxAt(rect.X1, rect.Y1) && boxAt(rect.X2, rect.Y1) && boxAt(rect.X1, rect.Y2) &&
                        boxAt(rect.X2, rect.Y2))
                << round << ": " << rect.X1 << "," << rect.Y1 << " " << rect.X2 << "," << rect.Y2;
            EXPECT_TRUE(rect.Style == 1 || rect.Style == 2);
        }
        // a vertical line keeps its column in Y and runs along the rows in X
        for (const auto* list : {&graph.HLines, &graph.VLines}) {
            const bool across = list == &graph.HLines;
            // For a vertical line the limits change places: X is held against the rows and Y
            // against the columns.
            const std::int32_t along = across ? 2 * width : 2 * height, fixed = across ? 2 * height : 2 * width;
            for (const auto& line : list->Items) {
                // The list can hold empty slots.
                if (!line)
                    continue;
                // The far end may equal the limit, since a line reaches the outer border of its
                // last cell. Y has to be odd, the centre of a row or column.
                EXPECT_TRUE(0 <= line->X1 && line->X1 < line->X2 && line->X2 <= along) << round;
                EXPECT_TRUE(line->Y1 % 2 == 1 && line->Y1 < fixed) << round;
                EXPECT_TRUE(line->Style == 1 || line->Style == 2);
            }
        }
    }
}
