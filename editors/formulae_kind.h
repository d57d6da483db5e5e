// A blank's formulae in an outside editor window: the document kind (title
// from the blank, commands passed to the blank editor, closing hands the
// text back) and the blank editor's link to that window.
#pragma once

#include <memory>

#include "blanks/editor/formulae_window.h"
#include "editors/text_doc_kind.h"

class TBlankEditor;

class TFormulaeKind : public TTextDocKind {
 public:
  explicit TFormulaeKind(TBlankEditor* blank) : blank_(blank) {}
  void Detach() { blank_ = nullptr; }

  std::string Title(const std::string& fileName) override;
  std::string IconName() override;
  uint16_t HelpContext() override { return 1231; }
  int ActionMenuSet() override { return 9; }
  // The blank's compile items while the blank uses the compiler.
  bool CompileItemsEnabled() override;
  bool CommandEnabled(uint16_t command) override;
  bool HandleCommand(uint16_t command) override;
  void KeyPressed(WPARAM key) override;
  void SysKeyPressed(WPARAM key) override;
  bool CanClose() override { return true; }
  void ControlDestroyed() override;
  bool IsFileDocument() override { return false; }
  int32_t DefaultEncoding() override { return kEncodingWindows; }
  bool ShortLines() override { return true; }

 private:
  TBlankEditor* blank_;
};

// The link, when the outside editor is in use; nil otherwise.
std::unique_ptr<TFormulaeLink> MakeOutsideFormulaeLink(TBlankEditor& owner);
