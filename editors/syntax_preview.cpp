// The settings' syntax sample.
#include "editors/syntax_preview.h"

#include "core/res_text.h"
#include "editors/highlight_painter.h"

namespace {
// Fills a text editor control with fourteen sample lines from the string resources, 10171 to
// 10184, and paints them in the caller's scheme. The constructor fixes style, colours and place,
// and RunExchange puts the sample where file text would go.
constexpr std::uint16_t kFirstSampleLine = 10171, kLastSampleLine = 10184;
}

TSyntaxPreview::TSyntaxPreview(TWindowBase* parent, const THighlightScheme* scheme, const std::string& name,
                               int column, int line, int height, int width)
    : TAntiWord(parent, name)
{
    MustExist = false;
    Style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_VSCROLL;
    ExStyle = WS_EX_CLIENTEDGE;
    HighlightFlags = hfAll;
    OwnHighlightScheme = scheme;
    // Stays in force without a parent; otherwise GridRect replaces it.
    RECT rect{0, 0, 100, 100};
    if (parent)
        parent->GridRect(column, line, width, height, false, rect);
    X = rect.left;
    Y = rect.top;
    W = rect.right - rect.left;
    H = rect.bottom - rect.top;
}

bool TSyntaxPreview::RunExchange(const std::string&, int)
{
    // Cleared first, so that a second run does not append the sample again.
    Document.Clear();
    for (std::uint16_t id = kFirstSampleLine; id <= kLastSampleLine; ++id)
        Document.Lines.emplace_back(LoadResString(id).View());
    Document.PackLists();
    return true;
}

bool TSyntaxPreview::Dispatch(TMessage& msg)
{
    switch (msg.Message) {
    case WM_GETDLGCODE: msg.Result = GetDlgCode(); return true;
    case WM_MOUSEACTIVATE:
        // A click takes the focus unless the control has it; MA_ACTIVATE then lets the same click
        // reach the text.
        if (GetFocus() != HWnd)
            SetFocus(HWnd);
        msg.Result = MA_ACTIVATE;
        return true;
    default: return TAntiWord::Dispatch(msg);
    }
}
