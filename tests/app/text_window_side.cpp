// The text editor windows for the message window tests.
#include "text_window_side.h"

#include "blanks/editor/blank_editor.h"
#include "blanks/editor/blank_editor_frame.h"
#include "blanks/editor/formulae_window.h"
#include "blanks/editor/uni_editor_frame.h"
#include "blanks/editor/universal_editor.h"
#include "editors/adv_edit_frame.h"
#include "editors/source_opening.h"
#include "editors/text_pane_editor.h"

namespace text_window_side {

namespace {

// Gives null when no window is found or when the window is of another kind, so the callers below
// need a single null check.
TUniversalEditor* EditorOf(const std::string& path) {
  auto* frame = dynamic_cast<TUniEditorFrame*>(WindowObjectFromHandle(FindTextWindow(path)));
  return frame ? frame->Editor : nullptr;
}

// The outside editor's window of the file, when it shows the file.
TTextPaneEditor* PaneOf(const std::string& path) {
  auto* frame = dynamic_cast<TAdvEditFrame*>(WindowObjectFromHandle(FindTextWindow(path)));
  return frame ? frame->Editor() : nullptr;
}

}  // namespace

int CaretLine(const std::string& path) {
  // The outside editor counts lines from 0 and the universal editor from 1: a pane caret at 4 is
  // reported as 5.
  if (TTextPaneEditor* pane = PaneOf(path)) return pane->CaretLine() + 1;
  TUniversalEditor* editor = EditorOf(path);
  return editor ? editor->CaretLine : 0;
}

HWND EditorWindow(const std::string& path) {
  TUniversalEditor* editor = EditorOf(path);
  return editor ? editor->HWnd : nullptr;
}

bool EditorModified(const std::string& path) {
  TUniversalEditor* editor = EditorOf(path);
  return editor && editor->Document.Modified;
}

void AppendLines(const std::string& path, const std::vector<std::string>& lines) {
  TUniversalEditor* editor = EditorOf(path);
  if (!editor) return;
  // The lines go straight into the document and not through the editor's input, so the modified
  // mark has to be set by hand; an empty list sets it too.
  for (const std::string& line : lines) editor->Document.Lines.emplace_back(line);
  editor->SetModified(true);
}

bool CommandEnabled(const std::string& path, unsigned command) {
  TUniversalEditor* editor = EditorOf(path);
  return editor && editor->CommandEnabled(static_cast<uint16_t>(command));
}

// On false the three outputs keep the caller's values. On true they are all set, with formulaeLine
// at 0 unless a formulae editor is found.
bool BlankEditorPlace(const std::string& path, int& line, int& column, int& formulaeLine) {
  TBlankEditorFrame* frame = FindBlankEditorOf(path);
  TBlankEditor* editor = frame ? frame->BlankEditor() : nullptr;
  if (!editor) return false;
  line = editor->CaretLine;
  column = editor->CaretColumn;
  formulaeLine = 0;
  if (!editor->FormulaeWindow) return true;
  // The formulae open in the outside editor's window when it is used.
  TWindowBase* window = WindowObjectFromHandle(editor->FormulaeWindow->WindowHandle());
  // The two kinds of window differ in where lines start, hence the added 1 for the outside editor
  // alone.
  if (auto* pane = dynamic_cast<TAdvEditFrame*>(window); pane && pane->Editor())
    formulaeLine = pane->Editor()->CaretLine() + 1;
  else if (auto* formulae = dynamic_cast<TUniEditorFrame*>(window); formulae && formulae->Editor)
    formulaeLine = formulae->Editor->CaretLine;
  return true;
}

void ForgetChanges(const std::string& path) {
  // Both lookups are made because the file may be shown by either kind of editor; the one that
  // does not match gives null and is skipped.
  if (TTextPaneEditor* pane = PaneOf(path)) pane->SetModified(false);
  if (TUniversalEditor* editor = EditorOf(path)) editor->SetModified(false);
}

}  // namespace text_window_side
