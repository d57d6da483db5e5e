// The control's text: editing with undo, finding, and the file forms.
#include "outside/textpane3/textpane_document.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "outside/textpane3/textpane3.h"

namespace {

// Keeps a text as a list of lines without their line breaks, with a caret and an anchor that mark
// the selection between them. Undoable edits keep a snapshot of the earlier state, change the
// lines through InsertRaw and EraseRaw or in place, and end in Changed, whose counter lets the
// window tell an edit from a mere caret move. Positions are brought inside the text by Clamp,
// which relies on the list holding at least one line. Loading decodes bytes and hands them to
// SetText; saving joins the lines and encodes them.
bool IsWordChar(wchar_t c) { return IsCharAlphaNumericW(c) || c == L'_'; }

// CharUpperW takes a character in place of a pointer when the upper bits are zero, and returns the
// converted one the same way; hence the casts. One character gives one character, so a match that
// ignores case is as long as the pattern.
wchar_t Fold(wchar_t c, bool matchCase) { return matchCase ? c : wchar_t(uintptr_t(CharUpperW(LPWSTR(uintptr_t(c))))); }

UINT CodePageOf(int32_t encoding) { return encoding == kTextPaneDos ? CP_OEMCP : CP_ACP; }

std::wstring FromCodePage(const char* data, size_t size, UINT codePage) {
  // The conversion call fails on a zero length, so empty input is answered here.
  if (size == 0) return {};
  // The first call counts the characters and the second fills the buffer. A count of zero means
  // failure and gives an empty text.
  const int count = MultiByteToWideChar(codePage, 0, data, int(size), nullptr, 0);
  std::wstring text(size_t(std::max(count, 0)), L'\0');
  if (count > 0) MultiByteToWideChar(codePage, 0, data, int(size), text.data(), count);
  return text;
}

std::string ToCodePage(const std::wstring& text, UINT codePage) {
  if (text.empty()) return {};
  const int count = WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size_t(std::max(count, 0)), '\0');
  if (count > 0) WideCharToMultiByte(codePage, 0, text.data(), int(text.size()), bytes.data(), count, nullptr, nullptr);
  return bytes;
}

}  // namespace

std::wstring DecodeText(const std::string& bytes, int32_t& encoding) {
  // Bytes are compared as unsigned because a plain char of 0xEF may be negative. The size test
  // comes first, so a file shorter than the mark is not read past its end.
  auto starts = [&](std::initializer_list<unsigned char> mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin(),
                                                     [](unsigned char a, char b) { return a == (unsigned char)b; });
  };
  if (starts({0xEF, 0xBB, 0xBF})) {
    encoding = kTextPaneUtf8;
    return FromCodePage(bytes.data() + 3, bytes.size() - 3, CP_UTF8);
  }
  if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF})) {
    const bool big = (unsigned char)bytes[0] == 0xFE;
    encoding = big ? kTextPaneUtf16Be : kTextPaneUtf16Le;
    std::wstring text;
    // Pairs start after the two-byte mark, and an odd last byte is dropped. In the little-endian
    // form 41 00 gives a = 0x41, b = 0 and so 0x0041; the big-endian form reads 00 41 to the same
    // character.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const unsigned a = (unsigned char)bytes[i], b = (unsigned char)bytes[i + 1];
      text.push_back(wchar_t(big ? (a << 8 | b) : (b << 8 | a)));
    }
    return text;
  }
  // Without a mark the bytes can't tell their form, so the caller's encoding decides.
  if (encoding == kTextPaneUtf8) return FromCodePage(bytes.data(), bytes.size(), CP_UTF8);
  if (encoding != kTextPaneDos) encoding = kTextPaneWindows;  // a Unicode code without its mark reads as Windows text
  return FromCodePage(bytes.data(), bytes.size(), CodePageOf(encoding));
}

std::string EncodeText(const std::wstring& text, int32_t encoding) {
  switch (encoding) {
    case kTextPaneUtf8: return "\xEF\xBB\xBF" + ToCodePage(text, CP_UTF8);
    case kTextPaneUtf16Be:
    case kTextPaneUtf16Le: {
      const bool big = encoding == kTextPaneUtf16Be;
      // Neither mark holds a zero byte, so the literal becomes a string of its full two bytes.
      std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
      for (wchar_t c : text) {
        const char high = char(unsigned(c) >> 8), low = char(unsigned(c) & 0xFF);
        bytes.push_back(big ? high : low);
        bytes.push_back(big ? low : high);
      }
      return bytes;
    }
    // DOS and Windows text ends here, and so does an unknown code, which CodePageOf treats as
    // Windows.
    default: return ToCodePage(text, CodePageOf(encoding));
  }
}

bool TTextDocument::LoadFile(const wchar_t* name, int32_t& encoding) {
  HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  std::string bytes;
  // The limit of 256 MiB also keeps the size within the DWORD that ReadFile takes and the int of
  // the conversion calls.
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (256 << 20);
  if (ok) {
    bytes.resize(size_t(size.QuadPart));
    DWORD read = 0;
    // An empty file needs no read. A read that comes up short counts as a failure, so half a file
    // does not replace the text.
    ok = bytes.empty() || (ReadFile(file, bytes.data(), DWORD(bytes.size()), &read, nullptr) && read == bytes.size());
  }
  CloseHandle(file);
  if (!ok) return false;
  int32_t form = encoding;
  std::wstring text = DecodeText(bytes, form);
  // A DOS end-of-file mark ends the text.
  if (const size_t end = text.find(L'\x1A'); end != std::wstring::npos && form == kTextPaneDos) text.resize(end);
  encoding = form;
  SetText(text, false);
  // The snapshots belong to the text before the load; undoing into them would bring back another
  // file's lines.
  undo_.clear();
  redo_.clear();
  return true;
}

bool TTextDocument::SaveFile(const wchar_t* name, int32_t encoding) const {
  std::wstring text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    // Lines are joined with CR LF whatever breaks the loaded file had. The last line gets none, so
    // a file ending in a break keeps it through its empty last line.
    if (i > 0) text += L"\r\n";
    text += lines_[i];
  }
  // The bytes are made before the file is opened, because CREATE_ALWAYS empties an existing file
  // at once.
  const std::string bytes = EncodeText(text, encoding);
  HANDLE file = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      bytes.empty() || (WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size());
  CloseHandle(file);
  return ok;
}

void TTextDocument::SetText(const std::wstring& text, bool undoable) {
  if (undoable) Remember(false);
  // Starting with one empty line keeps the list from being empty, even for an empty text.
  // "a\r\nb\n" gives three lines: "a", "b" and "".
  lines_.assign(1, std::wstring());
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      // The LF of a CR LF pair is skipped, or the pair would split the line twice.
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      lines_.emplace_back();
    } else {
      lines_.back().push_back(c);
    }
  }
  caret_ = anchor_ = TTextPoint{};
  Changed();
}

std::wstring TTextDocument::Text(TTextPoint from, TTextPoint to) const {
  from = Clamp(from), to = Clamp(to);
  // Callers may give the ends in either order; the code below needs the earlier one first.
  if (to < from) std::swap(from, to);
  if (from.Line == to.Line) return Line(from.Line).substr(size_t(from.Column), size_t(to.Column - from.Column));
  std::wstring text = Line(from.Line).substr(size_t(from.Column));
  for (int line = from.Line + 1; line < to.Line; ++line) text += L"\r\n" + Line(line);
  return text + L"\r\n" + Line(to.Line).substr(0, size_t(to.Column));
}

TTextPoint TTextDocument::Clamp(TTextPoint point) const {
  // The line is settled first because the column's range depends on it. In three lines whose last
  // has 4 characters, {99, 50} becomes {2, 4}.
  point.Line = std::clamp(point.Line, 0, LineCount() - 1);
  point.Column = std::clamp(point.Column, 0, int(Line(point.Line).size()));
  return point;
}

void TTextDocument::MoveCaret(TTextPoint to, bool extend) {
  caret_ = Clamp(to);
  if (!extend) anchor_ = caret_;
  // A caret move ends the run of typing, so the next typed character starts a new undo step.
  typing_ = false;
}

// The caret lands on the second point, so a later extending move keeps the first one fixed.
void TTextDocument::Select(TTextPoint from, TTextPoint to) {
  anchor_ = Clamp(from);
  caret_ = Clamp(to);
  typing_ = false;
}

void TTextDocument::SelectAll() { Select({0, 0}, {LineCount() - 1, int(lines_.back().size())}); }

void TTextDocument::Remember(bool typing) {
  if (typing && typing_) return;  // typing goes on: the same step
  undo_.push_back(TSnapshot{lines_, caret_, anchor_});
  // The oldest step goes first. The depth is at least 1, so the step just stored survives.
  if (undo_.size() > undoDepth_) undo_.erase(undo_.begin());
  // A new edit leaves the undone states without a text to follow, so they are dropped.
  redo_.clear();
  typing_ = typing;
}

void TTextDocument::Changed() { ++changes_; }

void TTextDocument::InsertRaw(const std::wstring& text) {
  std::wstring& line = lines_[size_t(caret_.Line)];
  // The rest of the line is set aside and put back after the inserted text, on whichever line that
  // ends.
  const std::wstring tail = line.substr(size_t(caret_.Column));
  line.resize(size_t(caret_.Column));
  TTextPoint at = caret_;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') {
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      // Inserting may move the strings in memory, so the reference taken above is not used from
      // here on; the lines are indexed afresh.
      lines_.insert(lines_.begin() + at.Line + 1, std::wstring());
      ++at.Line;
      at.Column = 0;
    } else {
      lines_[size_t(at.Line)].push_back(c);
      ++at.Column;
    }
  }
  lines_[size_t(at.Line)] += tail;
  caret_ = anchor_ = at;
}

void TTextDocument::EraseRaw(TTextPoint from, TTextPoint to) {
  if (to < from) std::swap(from, to);
  std::wstring& first = lines_[size_t(from.Line)];
  // The tail is copied before the first line is cut, since both ends may lie on the same line.
  const std::wstring tail = Line(to.Line).substr(size_t(to.Column));
  first.resize(size_t(from.Column));
  first += tail;
  lines_.erase(lines_.begin() + from.Line + 1, lines_.begin() + to.Line + 1);
  caret_ = anchor_ = from;
}

bool TTextDocument::Type(wchar_t c, bool overwrite, int lengthLimit) {
  const bool newLine = c == L'\r' || c == L'\n';
  if (!newLine && !HasSelection() && lengthLimit > 0 && !overwrite &&
      int(Line(caret_.Line).size()) >= lengthLimit)
    return false;
  // A line break is a step of its own and ends the run of typing.
  Remember(!newLine);
  if (HasSelection()) EraseRaw(caret_, anchor_);
  if (newLine) {
    InsertRaw(L"\n");
  } else {
    std::wstring& line = lines_[size_t(caret_.Line)];
    if (overwrite && caret_.Column < int(line.size()))
      line[size_t(caret_.Column)] = c;
    else
      line.insert(line.begin() + caret_.Column, c);
    anchor_ = caret_ = TTextPoint{caret_.Line, caret_.Column + 1};
  }
  Changed();
  return true;
}

void TTextDocument::Insert(const std::wstring& text) {
  Remember(false);
  if (HasSelection()) EraseRaw(caret_, anchor_);
  InsertRaw(text);
  Changed();
}

void TTextDocument::DeleteSelection() {
  if (!HasSelection()) return;
  Remember(false);
  EraseRaw(caret_, anchor_);
  Changed();
}

void TTextDocument::Backspace() {
  if (HasSelection()) return DeleteSelection();
  if (caret_ == TTextPoint{}) return;
  Remember(false);
  // At column 0 the range runs from the end of the previous line, so erasing it joins the two
  // lines.
  const TTextPoint from =
      caret_.Column > 0 ? TTextPoint{caret_.Line, caret_.Column - 1}
                        : TTextPoint{caret_.Line - 1, int(Line(caret_.Line - 1).size())};
  EraseRaw(from, caret_);
  Changed();
}

void TTextDocument::Delete() {
  if (HasSelection()) return DeleteSelection();
  const bool atLineEnd = caret_.Column >= int(Line(caret_.Line).size());
  // At the very end of the text there is nothing to delete, and no undo step is stored.
  if (atLineEnd && caret_.Line + 1 >= LineCount()) return;
  Remember(false);
  EraseRaw(caret_, atLineEnd ? TTextPoint{caret_.Line + 1, 0} : TTextPoint{caret_.Line, caret_.Column + 1});
  Changed();
}

bool TTextDocument::Find(const std::wstring& what, bool matchCase, TTextPoint from, TTextPoint& start,
                         TTextPoint& end) const {
  if (what.empty()) return false;
  from = Clamp(from);
  // Matches lie within one line; a pattern with a line break never matches.
  if (what.find_first_of(L"\r\n") != std::wstring::npos) return false;
  for (int line = from.Line; line < LineCount(); ++line) {
    const std::wstring& text = Line(line);
    // The starting column applies to the first line searched; later lines are searched from their
    // beginning.
    const auto begin = text.begin() + (line == from.Line ? from.Column : 0);
    auto hit = std::search(begin, text.end(), what.begin(), what.end(),
                           [&](wchar_t a, wchar_t b) { return Fold(a, matchCase) == Fold(b, matchCase); });
    if (hit != text.end()) {
      start = TTextPoint{line, int(hit - text.begin())};
      end = TTextPoint{line, start.Column + int(what.size())};
      return true;
    }
  }
  return false;
}

int TTextDocument::ReplaceAll(const std::wstring& what, const std::wstring& with, bool matchCase) {
  TTextPoint at{}, start, end;
  int count = 0;
  // The copy is taken before the first replacement but stored only if there was one, so a search
  // without matches leaves undo and redo alone.
  const TSnapshot before{lines_, caret_, anchor_};
  while (Find(what, matchCase, at, start, end)) {
    std::wstring& line = lines_[size_t(start.Line)];
    line.replace(size_t(start.Column), what.size(), with);
    // The search goes on after the inserted text, so replacing "a" with "aa" does not match its
    // own result and loop forever.
    at = TTextPoint{start.Line, start.Column + int(with.size())};
    ++count;
  }
  if (count > 0) {
    undo_.push_back(before);
    if (undo_.size() > undoDepth_) undo_.erase(undo_.begin());
    redo_.clear();
    typing_ = false;
    caret_ = anchor_ = Clamp(at);
    Changed();
  }
  return count;
}

void TTextDocument::Undo() {
  if (undo_.empty()) return;
  redo_.push_back(TSnapshot{lines_, caret_, anchor_});
  // The reference is valid until pop_back, so lines, caret and anchor are taken over before it.
  // The present state went to redo first.
  TSnapshot& last = undo_.back();
  lines_ = std::move(last.Lines);
  caret_ = last.Caret, anchor_ = last.Anchor;
  undo_.pop_back();
  typing_ = false;
  Changed();
}

void TTextDocument::Redo() {
  if (redo_.empty()) return;
  undo_.push_back(TSnapshot{lines_, caret_, anchor_});
  TSnapshot& next = redo_.back();
  lines_ = std::move(next.Lines);
  caret_ = next.Caret, anchor_ = next.Anchor;
  redo_.pop_back();
  typing_ = false;
  Changed();
}

TTextPoint TTextDocument::WordStart(TTextPoint at) const {
  at = Clamp(at);
  // The scan looks at the character before the position, so a position just after a word still
  // finds its start: in "ab cd", column 2 gives 0.
  const std::wstring& line = Line(at.Line);
  while (at.Column > 0 && IsWordChar(line[size_t(at.Column - 1)])) --at.Column;
  return at;
}

TTextPoint TTextDocument::WordEnd(TTextPoint at) const {
  at = Clamp(at);
  const std::wstring& line = Line(at.Line);
  while (at.Column < int(line.size()) && IsWordChar(line[size_t(at.Column)])) ++at.Column;
  return at;
}
