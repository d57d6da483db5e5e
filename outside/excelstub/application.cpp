// Application and Workbooks: the settings an exporter saves and restores,
// the version rule's input, new and opened workbooks, and the entry in the
// running object table that lets a client find a running instance.
#include <mutex>

#include "outside/excelstub/cell_reading.h"
#include "outside/excelstub/excel_objects.h"
#include "outside/excelstub/helper_requests.h"

namespace lvexcel {

extern const CLSID kApplicationClsid;

namespace {

// Guards g_version alone. CurrentVersion hands out a copy made under the lock, so a caller never
// holds a string that SetCurrentVersion is changing on another thread.
std::mutex g_versionMutex;
std::wstring g_version = L"16.0";

const Member kApplicationMembers[] = {
    {343, L"DisplayAlerts", kGet | kPut}, {1212, L"EnableEvents", kGet | kPut},
    {382, L"ScreenUpdating", kGet | kPut}, {558, L"Visible", kPut},
    {396, L"WindowState", kGet | kPut},   {392, L"Version", kGet},
    {572, L"Workbooks", kGet},            {302, L"Quit", kMethod},
    {147, L"Selection", kGet},            {1086, L"CentimetersToPoints", kMethod},
    {1, L"Evaluate", kMethod},
};

class Workbooks final : public DispatchObject {
 public:
  explicit Workbooks(const AppRef& app)
      : DispatchObject(L"Workbooks", kMembers, std::size(kMembers)), app_(app) {}

 protected:
  void Call(DISPID id, CallKind, const Args& args, VARIANT* result) override {
    Instance& instance = app_.instance();
    // A client may keep this object after Quit. app_ still holds the Application, so its instance
    // can be read, but no workbook may be added to it any more.
    if (instance.quit) Refuse(L"Excel has quit");
    std::shared_ptr<Workbook> book;
    if (id == 181) {  // Add(Template)
      args.Expect(0, 1);
      // No template gives three sheets, a string is loaded as a file, and the number -4167 gives a
      // single sheet. Other numbers are refused before anything is listed.
      if (!args.Given(0)) {
        book = MakeWorkbook(3);
      } else if (V_VT(&args.Raw(0)) == VT_BSTR) {
        book = LoadWorkbook(args.Text(0), args.position(0));
        book->path.clear();  // a new workbook after the template
      } else if (args.Int(0) == -4167) {
        book = MakeWorkbook(1);
      } else {
        throw Refusal{E_INVALIDARG, L"Unknown workbook template", args.position(0)};
      }
    } else {  // Open(Filename, ...)
      args.Expect(1, 15);
      book = LoadWorkbook(args.Text(0), args.position(0));
      // The third argument is read only when given, so a left-out one means writable.
      book->readOnly = args.Given(2) && args.Bool(2);
      book->saved = true;
    }
    // The new book goes to the back of the list because Evaluate takes back() as the workbook used
    // last. The list and the returned object share the same Workbook.
    instance.workbooks.push_back(book);
    SetObject(result, NewWorkbook(app_, book));
  }

 private:
  static constexpr Member kMembers[] = {{181, L"Add", kMethod}, {682, L"Open", kMethod}};
  AppRef app_;
};

}  // namespace

std::wstring CurrentVersion() {
  std::lock_guard<std::mutex> lock(g_versionMutex);
  return g_version;
}

void SetCurrentVersion(const std::wstring& text) {
  std::lock_guard<std::mutex> lock(g_versionMutex);
  g_version = text;
}

// Holds one COM reference for its whole life, so the Application outlives the child objects that
// keep an AppRef.
AppRef::AppRef(Application* app) : app_(app) { app_->AddRef(); }
AppRef::~AppRef() { app_->Release(); }
Instance& AppRef::instance() const { return app_->instance(); }

std::shared_ptr<Workbook> MakeWorkbook(int sheetCount) {
  auto book = std::make_shared<Workbook>();
  for (int i = 1; i <= sheetCount; ++i) {
    auto sheet = std::make_shared<Sheet>();
    // Numbering starts at 1: a count of 3 gives Sheet1, Sheet2 and Sheet3.
    sheet->name = L"Sheet" + std::to_wstring(i);
    book->sheets.push_back(sheet);
  }
  return book;
}

Application::Application()
    : DispatchObject(L"Application", kApplicationMembers, std::size(kApplicationMembers)) {
  // The latest instance is the one GetActiveObject finds, as with Excel.
  face_ = new lvoffice::RunningFace(this, kApplicationClsid);
  // ACTIVEOBJECT_WEAK keeps the table from holding the instance alive by itself. A failed
  // registration is not fatal: registration_ becomes 0, and Quit then has nothing to revoke.
  if (FAILED(RegisterActiveObject(face_, kApplicationClsid, ACTIVEOBJECT_WEAK, &registration_)))
    registration_ = 0;
}

void Application::Quit() {
  // LastReleased calls this too, often after a client's own Quit, so a second run must do nothing.
  if (instance_.quit) return;
  instance_.quit = true;
  // Books are marked closed before the list drops them, since client objects may share them and
  // look at this flag.
  for (auto& book : instance_.workbooks) book->closed = true;
  instance_.workbooks.clear();
  if (face_) face_->Detach();
  // The table entry is weak, so it is revoked before the reference to face_ is given back.
  if (registration_) RevokeActiveObject(registration_, nullptr);
  registration_ = 0;
  if (face_) face_->Release();
  face_ = nullptr;
}

void Application::LastReleased() { Quit(); }

void Application::Call(DISPID id, CallKind kind, const Args& args, VARIANT* result) {
  // This also refuses a second Quit sent by a client, while a direct C++ call of Quit() returns
  // quietly.
  if (instance_.quit) Refuse(L"Excel has quit");
  auto flag = [&](bool& setting) {
    if (kind == kGet) SetBool(result, setting);
    else setting = args.ValueBool();
  };
  switch (id) {
    case 343: return flag(instance_.displayAlerts);
    case 1212: return flag(instance_.enableEvents);
    case 382: return flag(instance_.screenUpdating);
    case 558: return flag(instance_.visible);
    case 396:
      if (kind == kGet) return SetInt(result, instance_.windowState);
      {
        int32_t state = args.ValueInt();
        // The check comes before the store, so a refused state leaves the earlier one in force.
        if (state != -4143 && state != -4140 && state != -4137)
          Refuse(L"Unable to set the WindowState property of the Application class");
        instance_.windowState = state;
      }
      return;
    case 392: return SetText(result, CurrentVersion());
    case 572: return SetObject(result, NewWorkbooks(AppRef(this)));
    case 302:
      args.Expect(0, 0);
      return Quit();
    case 147:
      if (!instance_.selectedShape || instance_.selectedShape->kind != Shape::kTextBox)
        Refuse(L"Only a selected text box is offered as the selection");
      return SetObject(result, NewTextBoxSelection(AppRef(this), instance_.selectedShape));
    case 1086:
      args.Expect(1, 1);
      // An inch is 72 points or 2.54 cm, so 2.54 gives 72 and 1 gives about 28.35.
      return SetReal(result, args.Real(0) * 72 / 2.54);
    case 1: {  // on the active sheet of the workbook used last
      args.Expect(1, 1);
      if (instance_.workbooks.empty()) Refuse(L"There is no active sheet");
      const Workbook& book = *instance_.workbooks.back();
      // Without an active sheet, the first sheet of the book answers.
      const Sheet& sheet = book.activeSheet ? *book.activeSheet : *book.sheets.front();
      return SetText(result, EvaluateCellFormat(sheet, args.Text(0)));
    }
  }
}

DispatchObject* NewWorkbooks(const AppRef& app) { return new Workbooks(app); }

}  // namespace lvexcel
