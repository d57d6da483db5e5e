// The MDI document window of the outside editor control ("AdvEditFrame"):
// the editor above its status bar, the document kind it owns, the frame
// messages (file query 2033, insert text 2050, go to 2051) and the control's
// notices.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editors/text_doc_kind.h"
#include "editors/text_pane_editor.h"
#include "ui/dialog_utils.h"
#include "ui/doc_window.h"
#include "ui/status_bar.h"

inline constexpr UINT kInsertTextMessage = WM_USER + 1026;  // 2050, lParam an 8-bit text

class TAdvEditFrame : public TDocWindow {
 public:
  TAdvEditFrame(TWindowBase* parent, const std::string& fileName, std::unique_ptr<TTextDocKind> kind);
  ~TAdvEditFrame() noexcept(false) override;

  const char* ClassName() override { return "AdvEditFrame"; }
  void FillClassInfo(WNDCLASSEXA& info) override;
  void AfterCreate() override;
  bool Dispatch(TMessage& msg) override;
  bool CanClose() override;
  bool CommandEnabled(uint16_t command) override;
  int16_t HelpId() override;
  uint16_t WindowKind() override;

  std::vector<TStatusPane> StatusPanes();
  bool Loaded() const { return loaded_; }
  TTextPaneEditor* Editor() const { return editor_.get(); }
  TTextDocKind* DocKind() const { return kind_.get(); }

 private:
  void Layout(int width, int height);
  std::unique_ptr<TTextDocKind> kind_;
  std::unique_ptr<TTextPaneEditor> editor_;
  HWND statusBar_ = nullptr;
  bool loaded_ = false;
};

bool IsAdvEditFrame(TWindowBase* window);
// Opens the file in a new outside editor window of the kind (or activates
// the open window of the kind's window number) and posts it the position;
// false when the new window could not load its file.
bool OpenFileInEditorFrame(std::unique_ptr<TTextDocKind> kind, const std::string& fileName,
                           const TTextPosition* position);
