// The command field of a menu entry and of a favourite: its button browses
// for the command by the entry's kind (a favourite counts as a blank), and
// a chosen blank, operation or routine also names an empty caption.
#pragma once

#include <functional>
#include <string>

#include "core/list_nodes.h"
#include "ui/input_fields.h"

class TDialog;
class TWindowBase;

struct TMenuCommandChoice {
  std::string Command;
  std::string Caption;  // empty: the caption stays as it is
};

// Whether the kind has something to browse (the button is shown).
bool MenuKindBrowses(int kind);
// What the button offers for the kind; false when nothing was chosen or
// the kind has nothing to browse.
bool BrowseMenuCommand(TWindowBase* owner, int kind, TMenuCommandChoice& choice);

// The file dialog of the program kinds (tests put their own here): title,
// filters (consumed), the dialog mode (fdOpenExisting, fdOpenOrCreate) and
// the name in and out; true on OK.
extern bool (*MenuCommandFileChooser)(TWindowBase* owner, const ShortStr& title, TStringNode* filters, int mode,
                                      ShortStr& fileName);

class TMenuCommandField : public TInputField {
 public:
  // kind: the entry's kind at the time of the click; caption: the field a
  // chosen name goes to while it is empty.
  TMenuCommandField(TDialog* dialog, int column, int line, int width, TInputField* caption,
                    std::function<int()> kind);
  bool ButtonAction(ShortStr& text) override;

 private:
  TInputField* Caption;
  std::function<int()> Kind;
};
