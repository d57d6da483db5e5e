// The document kinds' shared pieces: the icon, the save question and the
// text file dialogs.
#include "editors/text_doc_kind.h"

#include "core/message_box.h"
#include "core/res_text.h"
#include "editors/anti_word.h"
#include "editors/text_pane_editor.h"

namespace {
enum : uint16_t { kTextEditorIcon = 10001, kTextSaveQuestion = 10008, kTextSaveQuestionEnd = 10009 };
}  // namespace

std::string TTextDocKind::IconName() { return ResText(kTextEditorIcon); }

bool AskSaveChanges(TTextPaneEditor* editor) {
  if (editor == nullptr || !editor->IsModified()) return true;
  const int answer = ShowMessageBox(editor->Kind()->Frame,
                                    ResText(kTextSaveQuestion) + editor->FileName() + ResText(kTextSaveQuestionEnd),
                                    BoxWarning | BoxYesNoCancel);
  if (answer == IDCANCEL) return false;
  // A save that failed keeps the window, so that nothing typed is lost.
  return answer != IDYES || editor->Save();
}

namespace {

bool RunChooser(TTextPaneEditor* editor, bool open, std::string& fileName, int32_t& encoding) {
  bool windows = encoding == kEncodingWindows;
  std::string name = fileName;
  if (!RunTextFileChooser(editor ? editor->ControlWindow() : nullptr, open, name, windows)) return false;
  fileName = name;
  encoding = windows ? kEncodingWindows : kEncodingDos;
  return true;
}

}  // namespace

bool OpenTextFileDialog(TTextPaneEditor* editor, std::string& fileName, int32_t& encoding) {
  return RunChooser(editor, true, fileName, encoding);
}

bool SaveTextFileDialog(TTextPaneEditor* editor, std::string& fileName, int32_t& encoding) {
  return RunChooser(editor, false, fileName, encoding);
}
