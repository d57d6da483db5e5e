// Rendering of the print script's pages as text.
#include "outside/lvprint/text_pages.h"

#include <algorithm>
#include <cstdio>

namespace {

// Holds one string per script line, each growing to the right as something is put there. Callers
// count columns and lines from 1, and the methods turn that into indexes from 0. Nothing is
// checked here, so a line must lie between 1 and the number given to the constructor, and a column
// must be at least 1.
class TGrid {
public:
    explicit TGrid(int lines) : rows_(std::size_t(lines)) {}
    void Put(int column, int line, char c)
    {
        std::string& row = rows_[std::size_t(line - 1)];
        if (row.size() < std::size_t(column))
            row.resize(std::size_t(column), ' ');
        row[std::size_t(column - 1)] = c;
    }
    void Put(int column, int line, const std::string& text)
    {
        // A control character becomes a blank, so a tab or line break inside a text cannot shift
        // or split its row. The comparison is unsigned because code page 1251 letters are bytes
        // from 128 up, which a signed char would make negative and so blank out.
        for (std::size_t i = 0; i < text.size(); ++i)
            Put(column + int(i), line, static_cast<unsigned char>(text[i]) < ' ' ? ' ' : text[i]);
    }
    std::string Row(int line) const
    {
        std::string row = rows_[std::size_t(line - 1)];
        while (!row.empty() && row.back() == ' ')
            row.pop_back();
        return row;
    }

private:
    std::vector<std::string> rows_;
};

// Only the edges are visited: the inside of a frame is left as it is.
void DrawFrame(TGrid& grid, const TPrintFrame& frame)
{
    // Both edges are inclusive: column 3 with width 5 covers columns 3 to 8. A height of 0 counts
    // as 1, so bottom never falls above top for it.
    const int left = frame.Column, right = frame.Column + frame.Width;
    const int top = frame.Line, bottom = frame.Line + std::max(frame.Height, 1) - 1;
    auto put = [&](int column, int line) {
        // Corners need a real rectangle. A frame one line high is drawn as dashes alone, and one
        // of width 0 as bars alone, without "+" at the ends.
        const bool edgeRow = line == top || line == bottom, edgeColumn = column == left || column == right;
        if (edgeRow && edgeColumn && left != right && top != bottom)
            grid.Put(column, line, '+');
        else if (edgeRow && left != right)
            grid.Put(column, line, '-');
        else if (edgeColumn)
            grid.Put(column, line, '|');
    };
    for (int column = left; column <= right; ++column) {
        put(column, top);
        put(column, bottom);
    }
    for (int line = top + 1; line < bottom; ++line) {
        put(left, line);
        put(right, line);
    }
}

std::string Number(double value)
{
    char text[32] = {};
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::vector<TTextPage> RenderTextPages(const TPrintScript& script)
{
    int last = 0;
    for (const TPrintText& text : script.Texts)
        last = std::max(last, text.Line);
    for (const TPrintFrame& frame : script.Frames)
        last = std::max(last, frame.Line + std::max(frame.Height, 1) - 1);
    TGrid grid(std::max(last, 1));
    // Frames go first so that a text crossing an edge overwrites it.
    for (const TPrintFrame& frame : script.Frames)
        DrawFrame(grid, frame);
    for (const TPrintText& text : script.Texts)
        grid.Put(text.Column, text.Line, text.Text);

    std::vector<int> starts = {1};
    std::vector<int> breaks = script.PageBreaks;
    std::sort(breaks.begin(), breaks.end());
    for (int line : breaks)
        if (line > starts.back() && line <= last)
            starts.push_back(line);
    std::vector<TTextPage> pages;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        TTextPage page;
        page.FirstLine = starts[i];
        const int end = i + 1 < starts.size() ? starts[i + 1] - 1 : std::max(last, 1);
        for (int line = starts[i]; line <= end; ++line)
            page.Rows.push_back(grid.Row(line));
        // Only blank rows at the end go. A page left with no rows still stays in the result, so
        // page numbers keep matching the breaks.
        while (!page.Rows.empty() && page.Rows.back().empty())
            page.Rows.pop_back();
        pages.push_back(std::move(page));
    }
    return pages;
}

std::string PrintoutText(const TPrintScript& script, const std::string& application)
{
    // Code page 1251: "книжная", "альбомная", "поля", "см", "масштаб".
    std::string text = script.Description + "\r\n";
    text += application + "; " +
            (script.Landscape ? "\xE0\xEB\xFC\xE1\xEE\xEC\xED\xE0\xFF" : "\xEA\xED\xE8\xE6\xED\xE0\xFF") + "; " +
            "\xEF\xEE\xEB\xFF " + Number(script.Margins[0]) + " " + Number(script.Margins[1]) + " " +
            Number(script.Margins[2]) + " " + Number(script.Margins[3]) + " \xF1\xEC; " +
            "\xEC\xE0\xF1\xF8\xF2\xE0\xE1 " + Number(script.Scale) + "\r\n";
    for (const TTextPage& page : RenderTextPages(script)) {
        text += "\f\r\n";
        for (const std::string& row : page.Rows)
            text += row + "\r\n";
    }
    return text;
}
