// The working set of one Writer document: the document, its view and
// whether its window is still hidden, with the document operations a
// template fill needs (find and replace, view commands, selection, the view
// cursor). One owner per session; deleting it neither closes the document
// nor shows its window.
#pragma once

#include <memory>
#include <string>

#include "sheet/otk/text_document.h"

namespace tblx {

class WriterSession : public otk::ServiceManager {
 public:
  explicit WriterSession(const otk::ServiceManager& serviceManager)
      : otk::ServiceManager(serviceManager) {}

  void CreateDocument(const otk::Desktop& desktop, unsigned flags);
  void OpenDocument(const otk::Desktop& desktop, const std::wstring& path, unsigned flags);
  bool LoadDocument(const otk::Desktop& desktop, const std::wstring& url, unsigned flags);
  void CloseDocument();

  void StoreByExtension(const std::wstring& path);
  void StorePdf(const std::wstring& path);

  otk::TextDocument Document() const { return document_; }
  otk::TextDocumentView View() const { return view_; }
  otk::Text Text() const;
  otk::TextEmbeddedObjects EmbeddedObjects() const;
  otk::TextGraphicObjects GraphicObjects() const;
  otk::TextCursor ViewCursor() const;
  otk::ReplaceDescriptor CreateReplaceDescriptor() const;
  // Empty when nothing is found.
  otk::TextRange FindFirst(const otk::ReplaceDescriptor& descriptor, const std::wstring& text) const;
  void Select(const otk::XInterface& object) const;

  otk::Variant Dispatch(const std::wstring& command,
                        const otk::PropertyValues& arguments = {}) const;
  // The suite's replace-all command on the view.
  void ExecuteSearch(const std::wstring& search, const std::wstring& replacement) const;
  // Writer's own number recognition in tables: the suite reads the user's
  // setting once, when Writer first starts in it, and this command is the
  // only way to change the copy the running Writer goes by.
  void SetTableNumberRecognition(bool on) const;
  // Moves the view cursor down out of its table cell into the next row;
  // stops where the cursor leaves the table or cannot move.
  void StepToNextRow(const otk::TextCursor& cursor) const;

  bool IsHidden() const { return hidden_; }
  void MarkShown() { hidden_ = false; }

 private:
  otk::TextDocument document_;
  otk::TextDocumentView view_;
  bool hidden_ = false;
};

}  // namespace tblx
