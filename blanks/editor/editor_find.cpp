// Find and replace of the universal editor through the system find dialog.
#include <algorithm>
#include <string>
#include <vector>

#include "blanks/editor/universal_editor.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "core/text_ops.h"

namespace {

// Runs the system find and replace dialogs for the universal editor and carries out what they send
// back. OnFindMessage reads the request flags and passes the work to FindNext, ReplaceNext or
// ReplaceAll, which walk the document line by line, so a match cannot span two lines. FindIn works
// with 0-based offsets, while the caret, SearchIndex and SearchLine count from 1, hence the many
// steps of one. A hit is shown by selecting it, and ReplaceNext later recognises that selection as
// the text to replace.
constexpr std::uint16_t kTextNotFoundBefore = 10123;  // Текст "
constexpr std::uint16_t kTextNotFoundAfter = 10124;   // " не найден.
constexpr std::uint16_t kTextReplacedBefore = 10125;  // Произведено замен:
constexpr std::uint16_t kTextReplacedAfter = 10126;   // .
constexpr std::size_t kPatternLimit = 255;

// The registered number is the same for the dialog and its owner within a session, so it is
// fetched once, at the first call, and kept.
UINT FindReplaceMessage()
{
    static const UINT message = RegisterWindowMessageA(FINDMSGSTRINGA);
    return message;
}

bool IsDelimiterAt(const std::string& text, int at)
{
    // Positions outside the text count as delimiters, so a word at the very start or end of a line
    // is still whole.
    return at < 0 || at >= static_cast<int>(text.size()) || EditorWordDelimiters().Contains(text[static_cast<std::size_t>(at)]);
}

// Folding changes characters one for one, so an offset found in the folded copy is valid in the
// original text.
std::string Folded(std::string text, bool matchCase)
{
    if (!matchCase)
        for (char& ch : text)
            ch = UpCaseChar(ch);
    return text;
}

// The first (forward) or last hit lying wholly in [begin, end) of the text,
// 0-based, or -1. A whole-word hit is judged by the text around it.
int FindIn(const std::string& pattern, const std::string& text, int begin, int end, bool forward, bool wholeWord,
           bool matchCase)
{
    const int length = static_cast<int>(pattern.size());
    end = std::min(end, static_cast<int>(text.size()));
    // An empty pattern would fit everywhere and is refused. The last test also covers a begin that
    // lies behind end.
    if (length == 0 || begin < 0 || end - begin < length)
        return -1;
    const std::string p = Folded(pattern, matchCase), t = Folded(text, matchCase);
    auto fits = [&](int at) {
        return t.compare(static_cast<std::size_t>(at), static_cast<std::size_t>(length), p) == 0 &&
               (!wholeWord || (IsDelimiterAt(text, at - 1) && IsDelimiterAt(text, at + length)));
    };
    if (forward) {
        // The bound keeps the hit wholly inside the range. Whole-word search for "ab" in "abab ab"
        // passes over 0 and 2, each touching a letter, and returns 5.
        for (int at = begin; at + length <= end; ++at) {
            if (fits(at))
                return at;
            // An occurrence that is no whole word is passed over whole.
            if (wholeWord && t.compare(static_cast<std::size_t>(at), static_cast<std::size_t>(length), p) == 0)
                at += length - 1;
        }
    } else {
        // Starts at the last place where the pattern still fits and walks down, so the first fit
        // met is the last hit.
        for (int at = end - length; at >= begin; --at)
            if (fits(at))
                return at;
    }
    return -1;
}

bool IsSeparator(unsigned char ch)
{
    // What remains as word characters are digits, Latin letters, the underscore and codes from 192
    // up. This set differs from EditorWordDelimiters: "$" and "%" separate words here but not
    // there.
    return ch <= 47 || (ch >= 58 && ch <= 64) || (ch >= 91 && ch <= 94) || ch == 96 || (ch >= 123 && ch <= 191);
}

}  // namespace

int SearchText(const std::string& pattern, const std::string& text, bool forward, bool wholeWord, bool matchCase)
{
    // The shift by one turns the offset into a position from 1 and the -1 of a miss into 0.
    return FindIn(pattern, text, 0, static_cast<int>(text.size()), forward, wholeWord, matchCase) + 1;
}

// Decides whether found or selected text may be replaced. Without matchCase it folds a to z alone,
// so other characters must be equal byte for byte.
bool SameForReplace(const std::string& a, const std::string& b, bool matchCase)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (!matchCase) {
            if (x >= 'a' && x <= 'z')
                x = static_cast<char>(x - 32);
            if (y >= 'a' && y <= 'z')
                y = static_cast<char>(y - 32);
        }
        if (x != y)
            return false;
    }
    return true;
}

std::string WordAtOrBefore(const std::string& line, int column)
{
    std::string word;
    // The last word that starts before offset column wins and is returned whole, even where it
    // runs past the column. In "one two" column 4 gives "one" and column 5 gives "two"; with no
    // word before it the result is empty.
    for (int at = 0; at < static_cast<int>(line.size()) && at < column;) {
        if (IsSeparator(static_cast<unsigned char>(line[static_cast<std::size_t>(at)]))) {
            ++at;
            continue;
        }
        const int start = at;
        while (at < static_cast<int>(line.size()) && !IsSeparator(static_cast<unsigned char>(line[static_cast<std::size_t>(at)])))
            ++at;
        word = line.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start));
    }
    return word;
}

void TUniversalEditor::ShowFindDialog(bool replace)
{
    Selection.MouseSelecting = false;
    // One dialog serves both commands: while it is open it is just activated, whichever kind was
    // asked for.
    if (FindDialog && IsWindow(FindDialog)) {
        SetActiveWindow(FindDialog);
        return;
    }
    // FindBuffer must hold 256 bytes, because up to 255 characters are copied and the closing zero
    // goes behind them.
    const std::string word = WordAtCaret().substr(0, kPatternLimit);
    std::copy(word.begin(), word.end(), FindBuffer);
    FindBuffer[word.size()] = '\0';
    // The dialog is modeless and goes on using this structure and both buffers after the call
    // returns, so they must outlive it and cannot be locals.
    FindRequest = FINDREPLACEA{};
    FindRequest.lStructSize = sizeof(FINDREPLACEA);
    FindRequest.hwndOwner = HWnd;
    // The flags that name an action are masked out; what stays are the options, such as direction
    // and case, kept from the last dialog.
    FindRequest.Flags = FindFlags & ~static_cast<DWORD>(FR_DIALOGTERM | FR_FINDNEXT | FR_REPLACE | FR_REPLACEALL);
    FindRequest.lpstrFindWhat = FindBuffer;
    FindRequest.wFindWhatLen = sizeof FindBuffer;
    FindRequest.lpstrReplaceWith = ReplaceBuffer;
    FindRequest.wReplaceWithLen = sizeof ReplaceBuffer;
    SearchIndex = CaretIndex;
    SearchLine = CaretLine;
    FindDialog = replace ? ReplaceTextA(&FindRequest) : FindTextA(&FindRequest);
}

void TUniversalEditor::OnFindMessage(FINDREPLACEA& request)
{
    if (request.Flags & FR_DIALOGTERM) {
        FindDialog = nullptr;
        // The options are saved when the dialog closes, so the next one opens with them.
        FindFlags = request.Flags & ~static_cast<DWORD>(FR_DIALOGTERM | FR_FINDNEXT | FR_REPLACE | FR_REPLACEALL);
    } else if (request.Flags & FR_FINDNEXT) {
        FindNext(request, true, true);
    } else if (request.Flags & FR_REPLACE) {
        ReplaceNext(request, true, true);
    } else if (request.Flags & FR_REPLACEALL) {
        ReplaceAll(request, true, true);
    }
}

// Told over the find dialog, which is disabled meanwhile.
static void ReportOverFindDialog(TUniversalEditor& editor, const std::string& text)
{
    HWND dialog = editor.FindDialog && IsWindow(editor.FindDialog) ? editor.FindDialog : nullptr;
    if (dialog)
        EnableWindow(dialog, FALSE);
    ShowMessageBox(&editor, text, BoxInfo);
    if (dialog) {
        // Enabled again before SetFocus, since a disabled window cannot take the focus.
        EnableWindow(dialog, TRUE);
        SetFocus(dialog);
    }
}

static void ReportNotFound(TUniversalEditor& editor, const std::string& pattern)
{
    ReportOverFindDialog(editor, std::string(LoadResString(kTextNotFoundBefore).View()) + pattern +
                                     std::string(LoadResString(kTextNotFoundAfter).View()));
}

// Returns the hit as index and line from 1, or {0, 0}; callers test y, as no line has number 0.
// The position limits the search on its own line alone; other lines are searched from end to end.
POINT TUniversalEditor::SearchInLine(const std::string& pattern, int line, bool forward, POINT position,
                                   bool wholeWord, bool matchCase)
{
    const TTextLine* source = Line(line);
    if (!source)
        return POINT{0, 0};
    const std::string text = source->Text().substr(0, 255);
    int begin = 0, end = static_cast<int>(text.size());
    if (line == position.y) {
        if (forward)
            begin = std::max(static_cast<int>(position.x) - 1, 0);
        else
            end = std::max(static_cast<int>(position.x) - 1, 0);
    }
    // For "X" in "aXbX" going back from index 5, end is 4 and the hit at 3 ends right there, so
    // the second search runs in [0, 3) and finds 1, which is returned as index 2.
    int hit = FindIn(pattern, text, begin, end, forward, wholeWord, matchCase);
    // Backwards, the match the caret stands behind is cut off the text and
    // not found again, nor anything overlapping it.
    if (!forward && line == position.y && hit >= 0 && hit + static_cast<int>(pattern.size()) == end)
        hit = FindIn(pattern, text, begin, hit, forward, wholeWord, matchCase);
    return hit < 0 ? POINT{0, 0} : POINT{hit + 1, line};
}

bool TUniversalEditor::FindNext(FINDREPLACEA& request, bool select, bool report)
{
    // A std::string must not be built from a null pointer.
    if (!request.lpstrFindWhat)
        return false;
    SearchIndex = CaretIndex;
    SearchLine = CaretLine;
    const std::string pattern = std::string(request.lpstrFindWhat).substr(0, kPatternLimit);
    if (pattern.empty())
        return false;
    const bool down = request.Flags & FR_DOWN, whole = request.Flags & FR_WHOLEWORD,
               matchCase = request.Flags & FR_MATCHCASE;
    const POINT from{CaretIndex, CaretLine};
    // Stops at the first or last line without wrapping round. A miss leaves the caret where it
    // was.
    for (int line = CaretLine; line >= 1 && line <= LineCount(); line += down ? 1 : -1) {
        const POINT hit = SearchInLine(pattern, line, down, from, whole, matchCase);
        if (hit.y) {
            // Both search fields must be set before SelectFound, which takes the line of the
            // selection's anchor from SearchLine.
            SearchIndex = hit.x;
            SearchLine = hit.y;
            SelectFound(hit.x, hit.y, select, static_cast<int>(pattern.size()));
            return true;
        }
    }
    if (report)
        ReportNotFound(*this, pattern);
    return false;
}

void TUniversalEditor::SelectFound(int index, int line, bool show, int length)
{
    // Scrolled into view only when asked: a match selected again stays put.
    const bool keptView = keepView_;
    // The old value comes back at the end, so a caller's own setting of keepView_ survives.
    keepView_ = !show;
    RemoveSelection();
    SetCaretAtIndex(index, line, show);
    ResetMode();
    SetMode(emSelection);
    // The selection counts in columns and the match in text indexes, so the line's mask
    // translates. The anchor is set at the match's start before the caret goes behind its end.
    Selection.SetPoint(LineMask(line).TextIndexToColumn(index), SearchLine);
    Selection.Block = ColumnBlock;
    Selection.Selecting = true;
    SetCaretAtIndex(index + length, line, show);
    keepView_ = keptView;
}

// The selection as text when it lies on one line: (start index, text).
static std::pair<int, std::string> SelectedOnOneLine(TUniversalEditor& editor)
{
    const RECT r = editor.Selection.Rect;
    // Several lines or an empty width give index 0, which callers read as nothing usable selected.
    if (!editor.Selection.Selecting || r.top != r.bottom || r.right <= r.left)
        return {0, {}};
    const TTextLine* line = editor.Line(r.top);
    if (!line)
        return {0, {}};
    const TElementMask& mask = editor.LineMask(r.top);
    const int start = mask.ColumnToTextIndex(r.left - 1);
    return {start + 1, line->CopyRange(start, mask.ColumnToTextIndex(r.right - 1) - start)};
}

bool TUniversalEditor::ReplaceNext(FINDREPLACEA& request, bool select, bool report)
{
    if (!request.lpstrFindWhat)
        return false;
    const std::string pattern = std::string(request.lpstrFindWhat).substr(0, kPatternLimit);
    const std::string replacement = request.lpstrReplaceWith ? request.lpstrReplaceWith : "";
    const bool matchCase = request.Flags & FR_MATCHCASE;
    const auto [index, selected] = SelectedOnOneLine(*this);
    // The selection is replaced if it equals the find text; otherwise this call just moves on to
    // the next match. A read-only document is still searched.
    if (!ReadOnly && index > 0 && SameForReplace(selected, pattern, matchCase)) {
        const int line = Selection.Rect.top;
        if (TTextLine* text = Line(line)) {
            // SameForReplace demands equal lengths, so the pattern's length removes exactly the
            // selected text.
            text->DeleteText(index - 1, static_cast<int>(pattern.size()));
            text->InsertText(index - 1, replacement, true);
            SearchIndex = index;
            SearchLine = line;
            SelectFound(index, line, false, static_cast<int>(replacement.size()));
            SetModified(true);
        }
    }
    // FindNext is kept silent so that a miss is reported here, before the selection is dropped.
    const bool found = FindNext(request, select, false);
    if (!found && report) {
        ReportNotFound(*this, pattern);
        RemoveSelection();
    }
    if (select && HWnd) {
        InvalidateRect(HWnd, nullptr, TRUE);
        UpdateWindow(HWnd);
    }
    return found;
}

// Every occurrence there is when the command starts is replaced once, from
// the caret on in the search direction (a selected occurrence included):
// the occurrences of a line are taken before it changes, so a replacement
// that holds the find text is never found again.
int TUniversalEditor::ReplaceAll(FINDREPLACEA& request, bool select, bool report)
{
    if (!request.lpstrFindWhat || ReadOnly)
        return 0;
    const std::string pattern = std::string(request.lpstrFindWhat).substr(0, kPatternLimit);
    if (pattern.empty())
        return 0;
    const std::string replacement = request.lpstrReplaceWith ? request.lpstrReplaceWith : "";
    const bool down = request.Flags & FR_DOWN, whole = request.Flags & FR_WHOLEWORD,
               matchCase = request.Flags & FR_MATCHCASE;
    const int length = static_cast<int>(pattern.size());
    int startLine = CaretLine, startIndex = CaretIndex;
    const auto [index, selected] = SelectedOnOneLine(*this);
    if (index > 0 && SameForReplace(selected, pattern, matchCase)) {
        startLine = Selection.Rect.top;
        // A selected match at index 5 of length 2 must be included: downwards the start is 5,
        // upwards 7, just behind it.
        startIndex = down ? index : index + length;
    }
    int count = 0;
    for (int line = startLine; line >= 1 && line <= LineCount(); line += down ? 1 : -1) {
        TTextLine* text = Line(line);
        const std::string before = text->Text();
        int begin = 0, end = static_cast<int>(before.size());
        if (line == startLine)
            (down ? begin : end) = std::max(startIndex - 1, 0);
        std::vector<int> hits;
        // Hits are gathered left to right in both directions and do not overlap: "aa" in "aaaa"
        // gives 0 and 2.
        for (int at = begin; (at = FindIn(pattern, before, at, end, true, whole, matchCase)) >= 0; at += length)
            if (SameForReplace(before.substr(static_cast<std::size_t>(at), pattern.size()), pattern, matchCase))
                hits.push_back(at);
        // Replaced from right to left, so the offsets still to come stay valid. With "ab" to "xyz"
        // in "ab ab", offset 3 goes first and offset 0 is untouched by it.
        for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit) {
            text->DeleteText(*hit, length);
            text->InsertText(*hit, replacement, true);
        }
        count += static_cast<int>(hits.size());
    }
    if (count > 0) {
        RemoveSelection();
        SetModified(true);
        ElementsChanged();
        if (select && HWnd) {
            InvalidateRect(HWnd, nullptr, TRUE);
            UpdateWindow(HWnd);
        }
        if (report)
            ReportOverFindDialog(*this, std::string(LoadResString(kTextReplacedBefore).View()) +
                                            std::to_string(count) +
                                            std::string(LoadResString(kTextReplacedAfter).View()));
    } else if (report) {
        ReportNotFound(*this, pattern);
    }
    if (FindDialog && IsWindow(FindDialog))
        SetFocus(FindDialog);
    return count;
}

// Makes the message number available outside, as FindReplaceMessage is local to the unnamed
// namespace.
UINT EditorFindReplaceMessage() { return FindReplaceMessage(); }
