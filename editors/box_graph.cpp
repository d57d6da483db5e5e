// The box-drawing recognition of DOS blanks.
#include "editors/box_graph.h"

#include <windows.h>

#include <algorithm>
#include <array>

namespace {

// Finds lines and rectangles in rows of DOS box-drawing characters. Load scans the rows once for
// each of two line styles into a horizontal and a vertical list, cutting lines wherever they meet.
// Analyze first merges the pieces to count plain lines, then scans again, looks for rectangles
// among the unmerged pieces, and keeps whichever result has fewer objects. Vertical lines are
// stored with their coordinates exchanged, so sorting, crawling and merging serve both lists.
// Those steps rely on the order by fixed coordinate and start, so Sort has to come first.
constexpr std::array<std::uint8_t, 40> kBoxCodes = {
    68,  69,  70,  137, 129, 66, 138, 136, 130, 10,  9,  6,  65,  20,  21, 81, 84,  17, 85,  100,
    152, 40,  160, 42,  162, 168, 34, 170, 38,  25,  98, 145, 24, 36,  96,  144, 153, 102, 5, 80};

// Rows are cut to this width, which also sizes the table of open vertical lines, so a column
// number always fits it.
constexpr int kMaxColumns = 255;
constexpr std::uint8_t kHorizontalBits = 0x33;  // bits 0, 1, 4, 5
constexpr std::uint8_t kVerticalBits = 0xCC;    // bits 2, 3, 6, 7

// Style 3 asks for either style.
bool StyleMatches(const TGraphLine& line, int style) { return style == 3 || line.Style == style; }

TGraphLine Horizontal(std::int32_t x1, std::int32_t y, std::int32_t x2, int style) { return {x1, y, x2, y, style}; }
// Stored exchanged: along the line runs y, the fixed coordinate is x.
TGraphLine Vertical(std::int32_t x, std::int32_t y1, std::int32_t y2, int style) { return {y1, x, y2, x, style}; }

}  // namespace

// Codes outside 179 to 218 have no arms and give 0; the 40 entries cover exactly that range.
std::uint8_t BoxCode(unsigned char c) { return c >= 179 && c <= 218 ? kBoxCodes[c - 179] : 0; }

// ---------------------------------------------------------------- lists --

void TGraphLineList::Pack()
{
    // Keeps the order but renumbers the lines, so stored index ranges, such as a rectangle's
    // sides, are no use afterwards.
    Items.erase(std::remove_if(Items.begin(), Items.end(), [](const auto& item) { return !item.has_value(); }),
                Items.end());
}

void TGraphLineList::Sort()
{
    // Neighbour exchanges until a pass exchanges none: by fixed coordinate,
    // then by start; equal lines keep their order.
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (std::size_t i = 1; i < Items.size(); ++i) {
            // Nothing moves past an empty slot, so a list is sorted right after a scan, before any
            // line is freed.
            if (!Items[i - 1] || !Items[i])
                continue;
            const TGraphLine& a = *Items[i - 1];
            const TGraphLine& b = *Items[i];
            if (b.Y1 < a.Y1 || (b.Y1 == a.Y1 && b.X1 < a.X1)) {
                std::swap(Items[i - 1], Items[i]);
                exchanged = true;
            }
        }
    }
}

bool TGraphLineList::Crawl(std::int32_t& position, std::int32_t fixed, int& index, int style) const
{
    if (index >= Count())
        return false;
    if (index < 0) {
        int found = -1;
        for (int i = 0; i < Count(); ++i) {
            const auto& item = Items[static_cast<std::size_t>(i)];
            if (!item)
                continue;
            // The list is sorted, so lines before the point are skipped and the first line beyond
            // it ends the search. A line at the point in the wrong style is passed over, since one
            // in the other style may follow.
            if (item->Y1 < fixed || (item->Y1 == fixed && item->X1 < position))
                continue;
            if (item->Y1 == fixed && item->X1 == position) {
                if (!StyleMatches(*item, style))
                    continue;
                found = i;
            }
            break;
        }
        if (found < 0)
            return false;
        index = found;
    }
    const auto& line = Items[static_cast<std::size_t>(index)];
    if (!line || line->X1 != position || line->Y1 != fixed || !StyleMatches(*line, style))
        return false;
    position = line->X2;
    ++index;
    return true;
}

bool TGraphLineList::IsConnected(std::int32_t start, std::int32_t fixed, int& last, int& first, int style,
                                 std::int32_t target) const
{
    std::int32_t position = start;
    int index = -1;
    // If no line starts at the point, first becomes -1 and last is left alone, so callers have to
    // test first.
    if (!Crawl(position, fixed, index, style)) {
        first = -1;
        return false;
    }
    first = index - 1;
    last = first;
    // Follows the chain until a line ends exactly at target. Coordinates are never negative, so a
    // target of -1 walks the whole chain: the answer is then false, but first and last give its
    // extent.
    while (position != target) {
        const int before = index;
        if (!Crawl(position, fixed, index, style))
            break;
        last = before;
    }
    return position == target;
}

void TGraphLineList::Merge(int style)
{
    int i = 0;
    while (i < Count()) {
        auto& line = Items[static_cast<std::size_t>(i)];
        if (!line || !StyleMatches(*line, style)) {
            ++i;
            continue;
        }
        // Joins lines that touch end to start: 0-2, 2-4 and 4-5 on one fixed coordinate become
        // 0-5. Only neighbours in the list are compared, so an empty slot or a line of another
        // style ends the run.
        std::int32_t end = line->X2;
        int next = i + 1;
        while (next < Count()) {
            const auto& following = Items[static_cast<std::size_t>(next)];
            if (!following || following->X1 != end || following->Y1 != line->Y1 || !StyleMatches(*following, style))
                break;
            end = following->X2;
            line->SetEnd(end);
            FreeAt(next);
            ++next;
        }
        i = next;
    }
    Pack();
}

// ---------------------------------------------------------------- graph --

namespace {

// The wait cursor while a drawing is scanned or analysed, the previous one
// back afterwards.
class TWaitCursorScope {
public:
    TWaitCursorScope() : previous_(SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)))) {}  // IDC_WAIT
    ~TWaitCursorScope() { SetCursor(previous_); }
    TWaitCursorScope(const TWaitCursorScope&) = delete;
    TWaitCursorScope& operator=(const TWaitCursorScope&) = delete;

private:
    HCURSOR previous_;
};

}  // namespace

void TGraph::Load(const std::vector<std::string>& lines)
{
    const TWaitCursorScope wait;
    // Only the address is kept, and Analyze scans the rows again, so the caller's vector must
    // outlive it unchanged.
    lines_ = &lines;
    ScanAll();
}

void TGraph::ScanAll()
{
    // Both scans append to the same lists, which is why Analyze clears them before scanning again.
    ScanLines(1);
    ScanLines(2);
}

void TGraph::ScanLines(int style)
{
    if (lines_ == nullptr)
        return;
    // The arm bits of the style. Style 2 uses the double of each style 1 bit, and the horizontal
    // and vertical masks cover both styles.
    left_ = style == 1 ? 1 : 2;
    up_ = style == 1 ? 4 : 8;
    right_ = style == 1 ? 16 : 32;
    down_ = style == 1 ? 64 : 128;
    // For each column, the index in VLines of the line still open from the row above, or -1.
    std::array<int, kMaxColumns> openVertical;
    openVertical.fill(-1);
    std::size_t previousLength = 0;
    for (std::size_t r = 0; r < lines_->size(); ++r) {
        const std::string row = (*lines_)[r].substr(0, kMaxColumns);
        // Every character spans two units with its centre at an odd coordinate. Column 3 has its
        // centre at 7 and its edges at 6 and 8, and column 4 starts at 8, so neighbours share an
        // edge.
        const std::int32_t y = static_cast<std::int32_t>(2 * r + 1);
        int open = -1;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::int32_t x = static_cast<std::int32_t>(2 * c + 1);
            const std::uint8_t k = BoxCode(static_cast<unsigned char>(row[c]));
            const bool hasL = k & left_, hasR = k & right_, hasU = k & up_, hasD = k & down_;
            const bool horizontal = k & kHorizontalBits, vertical = k & kVerticalBits;
            int nextOpen = -1;
            // A character that runs straight through extends the open line to its far edge, or
            // starts one at its near edge.
            if (hasL && hasR && !vertical) {
                if (open < 0) {
                    HLines.Items.emplace_back(Horizontal(x - 1, y, x + 1, style));
                    nextOpen = HLines.Count() - 1;
                } else {
                    HLines.Items[static_cast<std::size_t>(open)]->SetEnd(x + 1);
                    nextOpen = open;
                }
            } else if (hasL && (vertical || !hasR)) {
                if (open < 0)
                    HLines.Items.emplace_back(Horizontal(x - 1, y, x, style));
                else
                    HLines.Items[static_cast<std::size_t>(open)]->SetEnd(x);
            }
            // The right arm then starts a line of its own from the centre, so a crossing leaves
            // two lines that meet there. A left corner, a dash and a right corner in columns 0 to
            // 2 give one line from 1 to 5.
            if (hasR && (vertical || !hasL)) {
                HLines.Items.emplace_back(Horizontal(x, y, x + 1, style));
                nextOpen = HLines.Count() - 1;
            }
            // The character before reached towards this one, but this one has no left arm, so the
            // line ends at their shared edge.
            if (!hasL && open >= 0)
                HLines.Items[static_cast<std::size_t>(open)]->SetEnd(x - 1);
            open = hasR ? nextOpen : -1;

            int& column = openVertical[c];
            int nextColumn = -1;
            // The same cases turned by 90 degrees; the open line is kept per column because the
            // scan goes row by row.
            if (hasU && hasD && !horizontal) {
                if (column < 0) {
                    VLines.Items.emplace_back(Vertical(x, y - 1, y + 1, style));
                    nextColumn = VLines.Count() - 1;
                } else {
                    VLines.Items[static_cast<std::size_t>(column)]->SetEnd(y + 1);
                    nextColumn = column;
                }
            } else if (hasU && (horizontal || !hasD)) {
                if (column < 0)
                    VLines.Items.emplace_back(Vertical(x, y - 1, y, style));
                else
                    VLines.Items[static_cast<std::size_t>(column)]->SetEnd(y);
            }
            if (hasD && (horizontal || !hasU)) {
                VLines.Items.emplace_back(Vertical(x, y, y + 1, style));
                nextColumn = VLines.Count() - 1;
            }
            if (!hasU && column >= 0)
                VLines.Items[static_cast<std::size_t>(column)]->SetEnd(y - 1);
            column = hasD ? nextColumn : -1;
        }
        // A shorter row has no characters in these columns, so lines from above must not continue
        // into a later row. Columns past the previous row's end are already -1.
        for (std::size_t c = row.size(); c < previousLength && c < openVertical.size(); ++c)
            openVertical[c] = -1;
        previousLength = row.size();
    }
}

void TGraph::SortAndMerge()
{
    // With lines in one direction only, the pieces stay as they were scanned.
    if (HLines.Items.empty() || VLines.Items.empty())
        return;
    HLines.Sort();
    VLines.Sort();
    HLines.Merge(1);
    HLines.Merge(2);
    VLines.Merge(1);
    VLines.Merge(2);
}

void TGraph::FindRectangleAt(std::int32_t x, std::int32_t y)
{
    int t0 = -1, t1 = -1, l0 = -1, l1 = -1;
    // Follows the top side to the right and the left side down as far as they go, in either style.
    // A corner needs a line starting here in both lists.
    HLines.IsConnected(x, y, t1, t0, 3, -1);
    if (t0 < 0)
        return;
    VLines.IsConnected(y, x, l1, l0, 3, -1);
    if (l0 < 0)
        return;
    auto length = [](const TGraphLineList& list, int from, int to, std::int64_t& single, std::int64_t& other) {
        for (int i = from; i <= to; ++i)
            if (const auto& line = list.Items[static_cast<std::size_t>(i)]) {
                const std::int64_t span = line->X2 - line->X1;
                (line->Style == 1 ? single : other) += span;
            }
    };
    // Each line end on the top chain is tried as the right side, and each on the left chain as the
    // bottom. The bottom and right sides must then be connected all the way, so the first match
    // has the nearest right side that closes.
    for (int i = t0; i <= t1; ++i) {
        const TGraphLine& top = *HLines.Items[static_cast<std::size_t>(i)];
        for (int j = l0; j <= l1; ++j) {
            const std::int32_t rightSide = top.X2, bottom = VLines.Items[static_cast<std::size_t>(j)]->X2;
            int b0 = -1, b1 = -1, r0 = -1, r1 = -1;
            if (!HLines.IsConnected(x, bottom, b1, b0, 3, rightSide))
                continue;
            if (!VLines.IsConnected(top.Y1, rightSide, r1, r0, 3, bottom))
                continue;
            std::int64_t single = 0, other = 0;
            length(VLines, l0, j, single, other);
            length(HLines, t0, i, single, other);
            length(VLines, r0, r1, single, other);
            length(HLines, b0, b1, single, other);
            int style = 0;
            // The style comes from the lengths of all four sides. No style 1 at all gives 2, and
            // style 1 of at least half the other length gives 1: 8 against 16 passes, 7 against 16
            // gives no rectangle.
            if (single == 0)
                style = 2;
            else if (2 * single >= other)
                style = 1;
            if (style != 0)
                Rects.push_back({x, y, rightSide, bottom, style, {l0, j}, {t0, i}, {r0, r1}, {b0, b1}});
            // The first closed outline ends the search for this corner, even when its mix of
            // styles was refused.
            return;
        }
    }
}

void TGraph::FindRectangles()
{
    // Corners are tried at the starts of the shorter list's lines.
    std::vector<std::pair<std::int32_t, std::int32_t>> corners;
    // A corner starts a line in both lists, so either list holds every candidate and the shorter
    // one means fewer tries.
    if (HLines.Count() < VLines.Count()) {
        for (const auto& line : HLines.Items)
            if (line)
                corners.emplace_back(line->X1, line->Y1);
    } else {
        for (const auto& line : VLines.Items)
            if (line)
                corners.emplace_back(line->Y1, line->X1);
    }
    for (const auto& [x, y] : corners)
        FindRectangleAt(x, y);
    // Frees only lines of the rectangle's own style; sides in the other style remain as lines. A
    // side shared with an earlier rectangle may already be empty.
    auto freeRange = [](TGraphLineList& list, const std::int32_t range[2], int style) {
        for (int i = range[0]; i <= range[1] && i >= 0 && i < list.Count(); ++i)
            if (const auto& line = list.Items[static_cast<std::size_t>(i)]; line && line->Style == style)
                list.FreeAt(i);
    };
    // Lines are freed only after all corners were tried, so neighbouring rectangles can share a
    // side. Packing waits until the end because the ranges are indices into the unpacked lists.
    for (const TGraphRectangle& rect : Rects) {
        freeRange(VLines, rect.Left, rect.Style);
        freeRange(HLines, rect.Top, rect.Style);
        freeRange(VLines, rect.Right, rect.Style);
        freeRange(HLines, rect.Bottom, rect.Style);
    }
    HLines.Pack();
    VLines.Pack();
}

void TGraph::Analyze()
{
    const TWaitCursorScope wait;
    SortAndMerge();
    // The count to beat: plain merged lines without any rectangles.
    const int mergedOnly = ObjectCount();
    HLines.Clear();
    VLines.Clear();
    ScanAll();
    if (!HLines.Items.empty() && !VLines.Items.empty()) {
        HLines.Sort();
        VLines.Sort();
        // Has to run before merging, which would remove the line ends at crossings that serve as
        // corners and side ends.
        FindRectangles();
        HLines.Merge(1);
        HLines.Merge(2);
        VLines.Merge(1);
        VLines.Merge(2);
    }
    // Rectangles that leave more objects than plain lines are dropped and the merged lines are
    // built again; on a tie the rectangles stay.
    if (ObjectCount() > mergedOnly) {
        HLines.Clear();
        VLines.Clear();
        Rects.clear();
        ScanAll();
        SortAndMerge();
    }
}
