// TNoticesDialog: the deferred notices in one read-only box with an OK
// button. Building the dialog consumes the queued notices; at most 8192
// counted bytes of them are shown (a notice that passes the mark is the
// last one).
#pragma once

#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/dialog.h"

inline constexpr uint16_t kTextNoticesTitle = 12000;
// Counting stops after the notice that brings the total to this.
inline constexpr size_t kNoticesCountLimit = 8192;

// A read-only multi-line edit that takes no part in data transfer and shows
// no selection when it gets the focus.
class TNoticeMemo : public TEditControl {
 public:
  TNoticeMemo(TWindowBase* parent, const char* text, const RECT& rect);
  bool Dispatch(TMessage& msg) override;
};

// The notices measured for the box: the text (CR LF line ends, notices
// separated by CR LF), its lines and its widest line (at least 20).
struct TNoticesText {
  std::string Text;
  int Lines = 0;
  int Widest = 20;
  size_t Counted = 0;  // notices shown
};
TNoticesText MeasureNotices(const std::vector<std::string>& notices);

class TNoticesDialog : public TDialog {
 public:
  // The notices come from the queue, which the construction empties.
  TNoticesDialog(TWindowBase* parent, const char* templateName, int width, int height, const char* title,
                 uint8_t barKind);

  // Nil without notices or when the dialog cannot be built.
  static TNoticesDialog* Create(TWindowBase* parent, const char* title);

  TNoticeMemo* Memo = nullptr;
  bool BuildControls() override;

 private:
  std::vector<std::string> notices_;
};
