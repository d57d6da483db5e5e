// The text of one control: lines, caret, selection, undo and redo, and the
// file forms (Windows and DOS code pages, the Unicode forms).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct TTextPoint {
  int Line = 0;
  int Column = 0;
  friend bool operator==(const TTextPoint&, const TTextPoint&) = default;
  friend auto operator<=>(const TTextPoint&, const TTextPoint&) = default;
};

class TTextDocument {
 public:
  TTextDocument() : lines_(1) {}

  // Reading and writing files; false with the text unchanged (or the file
  // untouched) when it cannot be done.
  bool LoadFile(const wchar_t* name, int32_t& encoding);
  bool SaveFile(const wchar_t* name, int32_t encoding) const;
  // Replaces the whole text (one undo step when undoable).
  void SetText(const std::wstring& text, bool undoable);

  int LineCount() const { return int(lines_.size()); }
  const std::wstring& Line(int line) const { return lines_[size_t(line)]; }
  std::wstring Text(TTextPoint from, TTextPoint to) const;
  std::wstring SelectedText() const { return Text(SelectionStart(), SelectionEnd()); }

  TTextPoint Caret() const { return caret_; }
  TTextPoint Anchor() const { return anchor_; }
  bool HasSelection() const { return caret_ != anchor_; }
  TTextPoint SelectionStart() const { return std::min(caret_, anchor_); }
  TTextPoint SelectionEnd() const { return std::max(caret_, anchor_); }
  // Moves the caret (kept inside the text); extend keeps the anchor.
  void MoveCaret(TTextPoint to, bool extend);
  void Select(TTextPoint from, TTextPoint to);
  void SelectAll();
  TTextPoint Clamp(TTextPoint point) const;

  // Edits at the caret; typed characters in a row are one undo step.
  // lengthLimit: no line grows beyond it by typing (0: none).
  bool Type(wchar_t c, bool overwrite, int lengthLimit);
  void Insert(const std::wstring& text);
  void DeleteSelection();
  void Backspace();
  void Delete();
  // Replaces every match; the number replaced.
  int ReplaceAll(const std::wstring& what, const std::wstring& with, bool matchCase);
  // The next match from the caret (the selection's end) on; false when none.
  bool Find(const std::wstring& what, bool matchCase, TTextPoint from, TTextPoint& start, TTextPoint& end) const;

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  void Undo();
  void Redo();
  void SetUndoDepth(size_t depth) { undoDepth_ = depth < 1 ? 1 : depth; }

  TTextPoint WordStart(TTextPoint at) const;
  TTextPoint WordEnd(TTextPoint at) const;

  // Counts every change, so that the window knows to tell its parent.
  uint32_t ChangeCount() const { return changes_; }

 private:
  struct TSnapshot {
    std::vector<std::wstring> Lines;
    TTextPoint Caret, Anchor;
  };
  void Remember(bool typing);
  void Changed();
  void InsertRaw(const std::wstring& text);
  void EraseRaw(TTextPoint from, TTextPoint to);

  std::vector<std::wstring> lines_;
  TTextPoint caret_, anchor_;
  std::vector<TSnapshot> undo_, redo_;
  size_t undoDepth_ = 300;
  bool typing_ = false;
  uint32_t changes_ = 0;
};

// Text forms: bytes of a file to text (a byte order mark decides the form
// and sets encoding) and back. Line ends CR LF, LF or CR all split lines.
std::wstring DecodeText(const std::string& bytes, int32_t& encoding);
std::string EncodeText(const std::wstring& text, int32_t encoding);
