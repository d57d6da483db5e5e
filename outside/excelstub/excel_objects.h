// The objects of the Excel stand-in and what they share: one Instance per
// Application with its settings and open workbooks. Every object holds a
// counted reference to its Application, so the Application ends with the
// last reference to anything reached from it (or with Quit).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "outside/excelstub/dispatch_object.h"
#include "outside/excelstub/workbook_model.h"
#include "outside/office/running_face.h"

namespace lvexcel {

class Application;

struct Instance {
  bool displayAlerts = true;
  bool enableEvents = true;
  bool screenUpdating = true;
  bool visible = false;
  int32_t windowState = -4143;
  std::vector<std::shared_ptr<Workbook>> workbooks;
  bool quit = false;
  // The shape selected last (Selection answers a selected text box).
  std::shared_ptr<Shape> selectedShape;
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

class Application final : public DispatchObject {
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

// The version text every Application answers (tests set it).
std::wstring CurrentVersion();
void SetCurrentVersion(const std::wstring& text);

// Makers of the objects reached from an Application.
DispatchObject* NewWorkbooks(const AppRef& app);
DispatchObject* NewWorkbook(const AppRef& app, std::shared_ptr<Workbook> book);
DispatchObject* NewWorksheet(const AppRef& app, std::shared_ptr<Workbook> book,
                             std::shared_ptr<Sheet> sheet);
DispatchObject* NewRange(const AppRef& app, std::shared_ptr<Workbook> book,
                         std::shared_ptr<Sheet> sheet, CellRect rect);

// Font and Interior whose puts go to the owner's sink.
using PropSink = std::function<void(Prop, PropValue)>;
DispatchObject* NewFont(const AppRef& app, PropSink sink);
// The colour in force (negative: none), for Interior's Color.
using InteriorColor = std::function<int32_t()>;
DispatchObject* NewInterior(const AppRef& app, PropSink sink, InteriorColor color = {});
DispatchObject* NewShapes(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet);
DispatchObject* NewPictures(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet);
DispatchObject* NewPageBreaks(const AppRef& app, std::shared_ptr<Sheet> sheet, bool rows);
DispatchObject* NewPageSetup(const AppRef& app, std::shared_ptr<Sheet> sheet);
// Selection: the selected text box.
DispatchObject* NewTextBoxSelection(const AppRef& app, std::shared_ptr<Shape> shape);
DispatchObject* NewChartObjects(const AppRef& app, std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet);

// The sheet and cells of one of our Range objects; false for anything else.
bool RangeOf(IUnknown* object, std::shared_ptr<Sheet>* sheet, CellRect* rect);

// A new workbook: one worksheet for the template -4167, else three.
std::shared_ptr<Workbook> MakeWorkbook(int sheetCount);

}  // namespace lvexcel
