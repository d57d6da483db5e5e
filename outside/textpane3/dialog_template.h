// A dialog template built in memory (the outside modules have no resource
// scripts): a caption and font, then items in dialog units.
#pragma once

#include <windows.h>

#include <vector>

class TDialogTemplate {
 public:
  TDialogTemplate(const wchar_t* caption, short width, short height) {
    const DWORD style = DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    Dword(style), Dword(0);
    count_ = words_.size();
    Word(0);
    Word(0), Word(0), Word(WORD(width)), Word(WORD(height));
    Word(0), Word(0), Text(caption);
    Word(9), Text(L"MS Shell Dlg");
  }
  void Item(const wchar_t* className, const wchar_t* text, DWORD style, short x, short y, short w, short h, WORD id) {
    while (words_.size() % 2) words_.push_back(0);  // items start on 4 bytes
    Dword(style | WS_CHILD | WS_VISIBLE), Dword(0);
    Word(WORD(x)), Word(WORD(y)), Word(WORD(w)), Word(WORD(h)), Word(id);
    Text(className), Text(text), Word(0);
    ++words_[count_];
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Word(WORD w) { words_.push_back(w); }
  void Dword(DWORD d) { Word(LOWORD(d)), Word(HIWORD(d)); }
  void Text(const wchar_t* s) {
    for (; *s; ++s) Word(WORD(*s));
    Word(0);
  }
  std::vector<WORD> words_;
  size_t count_ = 0;
};
