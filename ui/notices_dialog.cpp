// The deferred-notices dialog: measuring the notices, the memo and its size.
#include "ui/notices_dialog.h"

#include <algorithm>

#include "ui/application_base.h"
#include "ui/notice_queue.h"

namespace {

constexpr int kMemoMaxWidth = 70;
constexpr int kMemoMaxLines = 15;
constexpr size_t kBufferSlack = 20;

// Lone LFs become CR LF; CR LF stays.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// The lines the memo shows when its lines wrap at the width (characters;
// a few go to the margins and the scroll bar).
int WrappedLineCount(const std::string& text, int width) {
  // At width 70 a line has room for 66 characters. The floor of 10 keeps the division below valid
  // for very small widths.
  const size_t room = size_t(std::max(width - 4, 10));
  int lines = 0;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find("\r\n", start);
    const size_t length = (end == std::string::npos ? text.size() : end) - start;
    // Rounds up, with an empty line taking one row: 200 characters at a room of 66 give (200 + 65)
    // / 66 = 4.
    lines += int(std::max<size_t>(1, (length + room - 1) / room));
    if (end == std::string::npos) return lines;
    start = end + 2;
  }
}

}  // namespace

TNoticesText MeasureNotices(const std::vector<std::string>& notices) {
  TNoticesText result;
  size_t total = 0, counted = 0;
  for (const std::string& notice : notices) {
    size_t start = 0;
    // The test includes the end position, so an empty notice is one line and a closing line break
    // adds an empty one: "ab\n" has two lines.
    while (start <= notice.size()) {
      size_t end = notice.find_first_of("\r\n", start);
      size_t length = (end == std::string::npos ? notice.size() : end) - start;
      // Two more for the CR LF that ends the line in the box, whatever line break the notice used.
      total += length + 2;
      ++result.Lines;
      result.Widest = std::max(result.Widest, int(std::min<size_t>(length, 0xFFFF)));
      if (end == std::string::npos) break;
      start = end + (notice.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    ++counted;
    // Tested after the whole notice is measured, so the one that reaches the limit is kept in full
    // and later ones are left out.
    if (total >= kNoticesCountLimit) break;
  }
  // The box's text holds the counted notices that fit the measured size.
  const size_t capacity = total + kBufferSlack;
  for (size_t i = 0; i < counted; ++i) {
    std::string piece = (i ? "\r\n" : "") + WithCrLf(notices[i]);
    // The separators are already in the total: "ab" and "c" measure 4 + 3 = 7, while the joined
    // text has 5 characters and the capacity is 27.
    if (result.Text.size() + piece.size() >= capacity) break;
    result.Text += piece;
    ++result.Counted;
  }
  return result;
}

TNoticeMemo::TNoticeMemo(TWindowBase* parent, const char* text, const RECT& rect)
    : TEditControl(parent, kAutoControlId, text, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0,
                   true) {
  // Long lines wrap instead of running out of sight to the right.
  Style = (Style | ES_MULTILINE | ES_READONLY) & ~DWORD(ES_AUTOHSCROLL | WS_HSCROLL);
  if (IsWindowsVersion6OrLater()) ExStyle |= WS_EX_CLIENTEDGE;
  DisableTransfer();
}

bool TNoticeMemo::Dispatch(TMessage& msg) {
  // Start and end both at 0 put the caret before the first character; the base class still handles
  // the focus afterwards.
  if (msg.Message == WM_SETFOCUS && HWnd) SendMessageA(HWnd, EM_SETSEL, 0, 0);
  return TEditControl::Dispatch(msg);
}

TNoticesDialog::TNoticesDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                               uint8_t barKind)
    : TDialog(parent, templateName, width, height, title, barKind), notices_(TakeQueuedNotices()) {}

TNoticesDialog* TNoticesDialog::Create(TWindowBase* parent, const char* title) {
  // Asked before construction, because the constructor takes the notices out of the queue. A build
  // that fails later does not put them back.
  if (QueuedNotices().empty()) return nullptr;
  return TDialog::CreateBuiltDefault<TNoticesDialog>(parent, title, bkBottom);
}

bool TNoticesDialog::BuildControls() {
  if (notices_.empty()) return false;
  TNoticesText text = MeasureNotices(notices_);
  // The measured text now holds what the memo needs; a second call would find no notices and
  // return false.
  notices_.clear();
  RECT rect{};
  // Ten more than the widest line, up to the cap: 20 gives 30, and 100 gives 70.
  const int width = std::min(kMemoMaxWidth, text.Widest + 10);
  // Wrapping can need more rows than the notices have lines. One notice of 200 characters is 1
  // line but 4 rows at width 70, so the memo gets a height of 5; the most is 16.
  const int lines = std::max(text.Lines, WrappedLineCount(text.Text, width));
  GridRect(2, 2, width, std::min(lines, kMemoMaxLines) + 1, false, rect);
  Memo = new (std::nothrow) TNoticeMemo(this, text.Text.c_str(), rect);
  return Memo && AddControl(Memo, nullptr) && AddStandardButtons(sbOk);
}
