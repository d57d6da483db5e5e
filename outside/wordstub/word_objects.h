// The objects of the Word stand-in and what they share: one Instance per
// Application with its settings and documents. A document's text lives in
// Writer (word_requests.h); the objects here hold the numbers the helper
// gave its documents, ranges and shapes. Every object holds a counted
// reference to its Application, so the Application ends with the last
// reference to anything reached from it (or with Quit).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "outside/excelstub/dispatch_object.h"
#include "outside/wordstub/word_requests.h"
#include "outside/office/running_face.h"

namespace lvword {

using lvexcel::Args;
using lvexcel::CallKind;
using lvexcel::DispatchObject;
using lvexcel::kGet;
using lvexcel::kMethod;
using lvexcel::kPut;
using lvexcel::Member;
using lvexcel::Refusal;
using lvexcel::SetBool;
using lvexcel::SetInt;
using lvexcel::SetObject;
using lvexcel::SetReal;
using lvexcel::SetText;

class Application;

// Every object of the stand-in: its failures come from "Microsoft Word".
class WordObject : public DispatchObject {
 public:
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argError) override;

 protected:
  using DispatchObject::DispatchObject;
};

struct Document {
  Document() = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document() {
    for (auto& book : chartBooks) book.second->Release();
  }
  int32_t id = 0;  // the helper's number
  int32_t windowState = 0;
  bool closed = false;
  // The workbooks of its embedded charts by the helper's shape number: one
  // object a chart while the document is open, as a running server's.
  std::map<int32_t, IDispatch*> chartBooks;  // counted
};

struct Instance {
  int32_t displayAlerts = -1;
  bool screenUpdating = true;
  bool visible = false;
  int32_t windowState = 0;
  bool quit = false;
  std::vector<std::shared_ptr<Document>> documents;
  std::shared_ptr<Document> active;
};

// A counted reference to the Application, held by every other object.
class AppRef {
 public:
  explicit AppRef(Application* app);
  AppRef(const AppRef& other) : AppRef(other.app_) {}
  AppRef& operator=(const AppRef&) = delete;
  ~AppRef();
  Application* get() const { return app_; }
  Instance& instance() const;

 private:
  Application* app_;
};

class Application final : public WordObject {
 public:
  Application();
  Instance& instance() { return instance_; }
  void Quit();

 protected:
  void Call(DISPID id, CallKind kind, const Args& args, VARIANT* result) override;
  void LastReleased() override;

 private:
  Instance instance_;
  DWORD registration_ = 0;
  lvoffice::RunningFace* face_ = nullptr;  // the running object table's way here
};

[[noreturn]] void Refuse(const std::wstring& text, int position = -1);
// The document still open in a running Word.
void CheckOpen(const AppRef& app, const Document& doc);
// A flag sent as the 16-bit integer Word's interfaces declare.
bool ShortFlag(const Args& args, size_t i, bool missing);

DispatchObject* NewDocuments(const AppRef& app);
DispatchObject* NewDocumentObject(const AppRef& app, std::shared_ptr<Document> doc);
DispatchObject* NewRange(const AppRef& app, std::shared_ptr<Document> doc, int32_t id);
DispatchObject* NewSelection(const AppRef& app, std::shared_ptr<Document> doc);
DispatchObject* NewInlineShapes(const AppRef& app, std::shared_ptr<Document> doc);
DispatchObject* NewShapes(const AppRef& app, std::shared_ptr<Document> doc);
// The helper's number of one of our ranges, or -1 for anything else.
int32_t RangeId(IUnknown* object);

}  // namespace lvword
