// The universal editor's selection on the screen and its copy, cut, delete
// and paste through the selection buffer and the clipboard.
#include <algorithm>
#include <memory>
#include <vector>

#include "blanks/archive/byte_stream.h"
#include "blanks/editor/universal_editor.h"
#include "core/clipboard_stream.h"
#include "core/text_ops.h"

namespace {

// One clipboard format from bytes; false when the data did not get there.
bool PutOnClipboard(UINT format, const std::vector<std::uint8_t>& bytes, bool emptyFirst)
{
    TClipboardStream* stream = TClipboardStream::Init(nullptr, format, ClipboardWrite, emptyFirst);
    if (!stream)
        return false;
    // Write takes a 16-bit count, so the data goes in steps of at most 32768 bytes: 100000 bytes
    // make three full steps and one of 1696. The loop stops at the first stream error.
    for (std::size_t at = 0; at < bytes.size() && stream->Status == StreamOk;) {
        const std::size_t step = std::min<std::size_t>(bytes.size() - at, 0x8000);
        stream->Write(bytes.data() + at, static_cast<std::uint16_t>(step));
        at += step;
    }
    // The status has to be read before the stream is disposed of.
    const bool ok = stream->Status == StreamOk;
    DisposeObject(stream);
    return ok;
}

}  // namespace

// ------------------------------------------------------------- painting --

HRGN TUniversalEditor::SelectionRegion(const RECT& r)
{
    // Turns a block of text positions into pixels. The right column is exclusive, while the bottom
    // line is included by taking the top of the line after it.
    auto band = [this](int left, int top, int right, int bottom) {
        const POINT a = PixelsOfTextPos(left, top), b = PixelsOfTextPos(right, bottom + 1);
        return CreateRectRgn(a.x, a.y - TextLineGap, b.x, b.y - TextLineGap + 1);
    };
    HRGN region = nullptr;
    // Takes over each part: the first becomes the region itself, later ones are merged into it and
    // deleted.
    auto add = [&](HRGN part) {
        if (!part)
            return;
        if (!region) {
            region = part;
            return;
        }
        CombineRgn(region, region, part, RGN_OR);
        DeleteObject(part);
    };
    if (ColumnBlock) {
        add(band(r.left, r.top, r.right, r.bottom));
    } else {
        add(band(r.left, r.top, r.top == r.bottom ? r.right : kLastColumn + 1, r.top));
        if (r.bottom - r.top >= 2)
            add(band(1, r.top + 1, kLastColumn + 1, r.bottom - 1));
        if (r.bottom > r.top)
            add(band(1, r.bottom, r.right, r.bottom));
    }
    if (!region)
        return nullptr;
    const int box[4] = {r.left, r.top, r.right, r.bottom};
    // An element is shown either wholly selected or not at all: its cell is added to the region or
    // cut out of it, whatever the bands cover.
    for (const auto& e : Document.Elements) {
        if (!e)
            continue;
        const POINT at = PixelsOfTextPos(e->X, e->Y);
        const SIZE size = PixelsOfTextSize(e->Width, e->Height);
        HRGN cell = CreateRectRgn(at.x, at.y - TextLineGap, at.x + size.cx, at.y + size.cy);
        CombineRgn(region, region, cell, e->InSelection(box, Selection.PartlyCovered, ColumnBlock) ? RGN_OR : RGN_DIFF);
        DeleteObject(cell);
    }
    return region;
}

// Call it after Selection has changed, with the rectangle and state from before; the new state is
// read from Selection. Nothing is drawn when there was and is no selection, or when it is
// unchanged.
void TUniversalEditor::SelectionMoved(const RECT& old, bool wasSelecting)
{
    if (!HWnd || (!wasSelecting && !Selection.Selecting) ||
        (wasSelecting == Selection.Selecting && EqualRect(&old, &Selection.Rect)))
        return;
    // Only the change is inverted, so that extending does not flicker; a
    // repaint inverts the whole selection after drawing.
    HRGN before = wasSelecting ? SelectionRegion(old) : nullptr;
    HRGN now = Selection.Selecting ? SelectionRegion(Selection.Rect) : nullptr;
    // CombineRgn needs an existing region as its target, so an empty one is made first. With only
    // one of the two states present, that region is copied whole, which makes the selection appear
    // or vanish.
    HRGN change = CreateRectRgn(0, 0, 0, 0);
    if (before && now)
        CombineRgn(change, before, now, RGN_XOR);
    else if (before || now)
        CombineRgn(change, before ? before : now, nullptr, RGN_COPY);
    HDC dc = GetDC(HWnd);
    const RECT area = TextArea();
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    // The caret is drawn by inversion too, so it must be off the screen while the pixels under it
    // are inverted.
    HideCaret(HWnd);
    InvertRgn(dc, change);
    ShowCaret(HWnd);
    ReleaseDC(HWnd, dc);
    for (HRGN region : {before, now, change})
        if (region)
            DeleteObject(region);
}

// The old rectangle is kept first and the state cleared before SelectionMoved runs, since that
// compares the two and then inverts the old region back to normal.
void TUniversalEditor::RemoveSelection()
{
    const RECT old = Selection.Rect;
    const bool was = Selection.Selecting;
    Selection.Selecting = false;
    Selection.MouseSelecting = false;
    Selection.SetPoint(CaretColumn, CaretLine);
    Selection.Rect = RECT{CaretColumn, CaretLine, CaretColumn, CaretLine};
    if (was)
        SelectionMoved(old, true);
    if (Mode == emSelection)
        Mode = emText;
}

// Does nothing while a selection is running, so its fixed end stays where it was set. A new one
// starts empty at the caret.
void TUniversalEditor::BeginSelection()
{
    if (Selection.Selecting)
        return;
    if (Mode != emSelection)
        SetMode(emSelection);
    Selection.SetPoint(CaretColumn, CaretLine);
    Selection.Rect = RECT{CaretColumn, CaretLine, CaretColumn, CaretLine};
    Selection.Block = ColumnBlock;
    Selection.Selecting = true;
}

// The fixed end is set at the end of the text, and the caret then goes to the start with selecting
// switched on, which leaves the top of the document in view. The beep is muted during these jumps
// and restored to its former setting.
void TUniversalEditor::SelectAll()
{
    const bool beep = BeepEnabled;
    BeepEnabled = false;
    RemoveSelection();
    SetCaretAtIndex(Document.LongestLine, LineCount());
    ResetMode();
    SetMode(emSelection);
    Selection.SetPoint(CaretColumn, CaretLine);
    Selection.Block = ColumnBlock;
    Selection.Selecting = true;
    SetCaret(1, 1);
    BeepEnabled = beep;
}

// ------------------------------------------------------------- clipboard --

bool TUniversalEditor::CopySelection(TBlankElement* element)
{
    if (!ClipboardEnabled)
        return false;
    // A nonzero answer means that nothing usable was copied, and the clipboard is left alone.
    if (Selection.Buffer.CopyFrom(*this, Selection.Rect, element) != 0)
        return false;
    CopyToClipboard();
    return true;
}

void TUniversalEditor::CopyToClipboard()
{
    TSelectionBuffer& buffer = Selection.Buffer;
    // Stays true until one format has reached the clipboard. That first one empties the old
    // contents and the later ones are added beside it; if the editor's own record fails, the next
    // format does the emptying.
    bool first = true;
    if (Selection.ClipFormat) {
        TByteStream record;
        if (buffer.Write(record))
            first = !PutOnClipboard(Selection.ClipFormat, record.Bytes(), true);
    }
    // Windows uses the CF_LOCALE entry to choose the code page when it converts CF_TEXT to Unicode
    // for another program.
    const LCID locale = GetThreadLocale();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&locale);
    if (PutOnClipboard(CF_LOCALE, std::vector<std::uint8_t>(bytes, bytes + sizeof locale), first))
        first = false;
    TByteStream text;
    buffer.WriteText(text, NoFinalLineEnd());
    PutOnClipboard(CF_TEXT, text.Bytes(), first);
}

bool TUniversalEditor::PasteFromClipboard()
{
    TSelectionBuffer& buffer = Selection.Buffer;
    // The editor's own format is preferred to plain text. Once it is found its result is final: a
    // failed read does not fall back to the text.
    if (Selection.ClipFormat && ClipboardHasFormat(Selection.ClipFormat)) {
        TClipboardStream* stream = TClipboardStream::Init(nullptr, Selection.ClipFormat, ClipboardRead, false);
        if (!stream)
            return false;
        const bool read = buffer.Read(*stream, Document.Factory());
        DisposeObject(stream);
        return read;
    }
    if (!ClipboardHasFormat(CF_UNICODETEXT))
        return false;
    char* text = ClipboardGetText(nullptr);
    if (!text)
        return false;
    // The bytes are copied into the stream before the text is freed, because the view only points
    // into it.
    const std::string_view view(text);
    TByteStream stream(std::vector<std::uint8_t>(view.begin(), view.end()));
    CStrFree(text);
    return buffer.ReadText(stream, ColumnBlock);
}

bool TUniversalEditor::DeleteSelection(bool copyFirst, TBlankElement* element)
{
    if (!ClipboardEnabled)
        return false;
    if (copyFirst)
        CopySelection(element);
    // Place and rectangle are noted in advance, since neither is read from the element or the
    // selection after DeleteFrom.
    const RECT rect = Selection.Rect;
    const POINT origin = element ? POINT{element->X, element->Y} : POINT{rect.left, rect.top};
    Selection.Buffer.Clear();
    // The tracker and the current element let go before the deletion, so that neither refers to an
    // element that is being removed.
    if (element && CurrentElement == element) {
        if (Tracker && Tracker->State == dtsShown)
            Tracker->Show(nullptr, dtHide, nullptr);
        CurrentElement = nullptr;
    }
    if (Selection.Buffer.DeleteFrom(*this, nullptr, false, element, false) != 0)
        return false;
    SetModified(true);
    Selection.Selecting = false;
    Selection.MouseSelecting = false;
    ResetMode();
    ElementsChanged();
    UpdateScroller();
    SetCaret(origin.x, origin.y);
    Selection.SetPoint(CaretColumn, CaretLine);
    Selection.Rect = RECT{CaretColumn, CaretLine, CaretColumn, CaretLine};
    if (HWnd) {
        RECT band = TextArea();
        band.top = std::max(band.top, PixelsOfTextPos(1, rect.top).y - TextLineGap);
        if (ColumnBlock && !element)
            band.bottom = std::min(band.bottom, PixelsOfTextPos(1, rect.bottom + 3).y);
        InvalidateRect(HWnd, &band, TRUE);
    }
    return true;
}

bool TUniversalEditor::PasteClipboard()
{
    if (!ClipboardEnabled || !PasteFromClipboard())
        return false;
    const RECT pasted = Selection.Buffer.PasteAt(*this, CaretColumn, CaretLine);
    Selection.Selecting = false;
    Selection.MouseSelecting = false;
    ElementsChanged();
    ElementsBottom(nullptr);
    if (HWnd) {
        RECT band = TextArea();
        band.top = std::max(band.top, PixelsOfTextPos(1, pasted.top).y - TextLineGap);
        InvalidateRect(HWnd, &band, TRUE);
    }
    UpdateScroller();
    // The pasted rectangle may reach below the last line, so the line is limited to the line
    // count.
    const int line = std::min<int>(pasted.bottom, LineCount());
    if (ColumnBlock || KeepInPageWidth)
        SetCaret(pasted.right, line);
    else
        SetCaretAtIndex(pasted.right, line);
    ResetMode();
    Selection.SetPoint(CaretColumn, CaretLine);
    Selection.Rect = RECT{CaretColumn, CaretLine, CaretColumn, CaretLine};
    return true;
}
