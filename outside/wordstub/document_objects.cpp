// A document, its one window and its saving: SaveAs by the file format
// number or by the file name's extension, ExportAsFixedFormat to PDF.
#include <cwctype>

#include "outside/wordstub/word_objects.h"

namespace lvword {

namespace {

constexpr DISPID kExportAsFixedFormat = 552;

// Keeps no state of its own: the window state lives in the shared Document, so separate Window
// objects for one document agree. It is also apart from the application's window state.
class Window final : public WordObject {
 public:
  Window(const AppRef& app, std::shared_ptr<Document> doc)
      : WordObject(L"Window", kMembers, std::size(kMembers)), app_(app), doc_(std::move(doc)) {}

 protected:
  void Call(DISPID, CallKind kind, const Args& args, VARIANT* result) override {
    CheckOpen(app_, *doc_);
    if (kind == kGet) return SetInt(result, doc_->windowState);
    int32_t state = args.ValueInt();
    if (state < 0 || state > 2) throw Refusal{E_INVALIDARG, L"Unknown window state", 0};
    doc_->windowState = state;
  }

 private:
  static constexpr Member kMembers[] = {{134, L"WindowState", kGet | kPut}};
  AppRef app_;
  std::shared_ptr<Document> doc_;
};

class Windows final : public WordObject {
 public:
  Windows(const AppRef& app, std::shared_ptr<Document> doc)
      : WordObject(L"Windows", kMembers, std::size(kMembers)), app_(app), doc_(std::move(doc)) {}

 protected:
  void Call(DISPID, CallKind, const Args& args, VARIANT* result) override {
    CheckOpen(app_, *doc_);
    args.Expect(1, 1);
    // Counting starts at 1 and a document has a single window, so index 0 or 2 is a bad index.
    // Each successful call makes a fresh Window object.
    if (args.Int(0) != 1) throw Refusal{DISP_E_BADINDEX, L"The requested member of the collection does not exist", args.position(0)};
    SetObject(result, new Window(app_, doc_));
  }

 private:
  // Id 0 is the default member in OLE Automation, which lets a client write Windows(1) without
  // naming Item.
  static constexpr Member kMembers[] = {{0, L"Item", kGet | kMethod}};
  AppRef app_;
  std::shared_ptr<Document> doc_;
};

// Word's file format numbers as the helper's kinds.
std::wstring KindOfFormat(int32_t format, int position) {
  switch (format) {
    case 0: return L"doc";
    case 6: return L"rtf";
    case 12: case 16: return L"docx";
    case 17: return L"pdf";
    case 23: return L"odt";
  }
  throw Refusal{kWordRefused, L"This file format is not supported", position};
}

// Ids are meaningful only within one object type: 6 is Shapes here but Documents on the
// application. Each call passes CheckOpen first, so a reference kept after closing gets a refusal
// instead of reaching the helper.
class DocumentObject final : public WordObject {
 public:
  DocumentObject(const AppRef& app, std::shared_ptr<Document> doc)
      : WordObject(L"Document", kMembers, std::size(kMembers)), app_(app), doc_(std::move(doc)) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    CheckOpen(app_, *doc_);
    switch (id) {
      case 34: return SetObject(result, new Windows(app_, doc_));
      case 65: return SetObject(result, NewInlineShapes(app_, doc_));
      case 6: return SetObject(result, NewShapes(app_, doc_));
      // The helper answers with a number for the range, and the new Range object carries that
      // number in its later requests.
      case 18: return SetObject(result, NewRange(app_, doc_, Ask(kContent, {Value::Int(doc_->id)}).AsInt()));
      case 376: {  // SaveAs(FileName, FileFormat, nine more)
        args.Expect(1, 16);
        // An empty kind means that no format was given, leaving the choice to the file name.
        // Arguments after the second are counted but not read.
        std::wstring kind = args.Given(1) ? KindOfFormat(args.Int(1), args.position(1)) : L"";
        return Save(args.Text(0), kind, args.position(0));
      }
      case kExportAsFixedFormat: {  // (OutputFileName, ExportFormat, ...)
        args.Expect(2, 15);
        // The only export number accepted is 17, so the call ends in the same save request as
        // SaveAs with format 17.
        if (args.Int(1) != 17) throw Refusal{kWordRefused, L"Only PDF is exported", args.position(1)};
        return Save(args.Text(0), L"pdf", args.position(0));
      }
      case 1105:  // Close(SaveChanges, OriginalFormat, RouteDocument)
        args.Expect(0, 3);
        // Omitting SaveChanges counts as not saving; a nonzero value is refused before anything
        // has changed, so the document stays open.
        if (args.Given(0) && args.Int(0) != 0) Refuse(L"Only closing without saving is offered", args.position(0));
        return Close();
      case 1: {
        Instance& instance = app_.instance();
        // Changes which document the application's Selection property will use next; nothing is
        // sent to the helper.
        instance.active = doc_;
        return;
      }
    }
  }

 private:
  // Shared by SaveAs and the PDF export. The position is that of the file name, so a refused save
  // is blamed on that argument.
  void Save(const std::wstring& path, const std::wstring& kind, int position) {
    if (path.empty()) Refuse(L"The file name is not valid", position);
    Ask(kSave, {Value::Int(doc_->id), Value::Text(path), Value::Text(kind)}, position);
  }

  // Updates the local state before asking the helper, so if the request is refused the document
  // still counts as closed and is not listed. The object's own shared pointer keeps the Document
  // alive after it leaves the list.
  void Close() {
    doc_->closed = true;
    Instance& instance = app_.instance();
    if (instance.active == doc_) instance.active.reset();
    for (auto it = instance.documents.begin(); it != instance.documents.end(); ++it)
      if (*it == doc_) {
        instance.documents.erase(it);
        // Erasing invalidates the iterator, so the loop must stop here.
        break;
      }
    // Falls back to the last listed document only if the active one was closed. With A, B and C
    // listed and C active, closing C activates B, while closing A leaves C active.
    if (!instance.active && !instance.documents.empty()) instance.active = instance.documents.back();
    Ask(kClose, {Value::Int(doc_->id)});
  }

  static constexpr Member kMembers[] = {
      {34, L"Windows", kGet},     {65, L"InlineShapes", kGet}, {6, L"Shapes", kGet},
      {18, L"Content", kGet},     {376, L"SaveAs", kMethod},   {kExportAsFixedFormat, L"ExportAsFixedFormat", kMethod},
      {1105, L"Close", kMethod},  {1, L"Activate", kMethod}};
  AppRef app_;
  std::shared_ptr<Document> doc_;
};

}  // namespace

DispatchObject* NewDocumentObject(const AppRef& app, std::shared_ptr<Document> doc) {
  return new DocumentObject(app, std::move(doc));
}

}  // namespace lvword
