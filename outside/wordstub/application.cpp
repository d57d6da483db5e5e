// Application and Documents: the settings an exporter saves and restores,
// new documents (empty or after a template), and the entry in the running
// object table that lets a client find a running instance.
#include "outside/wordstub/word_objects.h"

namespace lvword {

extern const CLSID kApplicationClsid;

namespace {

// The ids must match the case labels in Application::Call, which has no default: an id listed here
// without a case there would do nothing and report no error.
const Member kApplicationMembers[] = {
    {6, L"Documents", kGet},          {94, L"DisplayAlerts", kGet | kPut},
    {26, L"ScreenUpdating", kGet | kPut}, {23, L"Visible", kGet | kPut},
    {134, L"WindowState", kGet | kPut}, {1105, L"Quit", kMethod},
    {5, L"Selection", kGet},
};

class Documents final : public WordObject {
 public:
  explicit Documents(const AppRef& app) : WordObject(L"Documents", kMembers, std::size(kMembers)), app_(app) {}

 protected:
  void Call(DISPID, CallKind, const Args& args, VARIANT* result) override {
    Instance& instance = app_.instance();
    if (instance.quit) Refuse(L"Word has quit");
    // Add(Template, NewTemplate, DocumentType, Visible)
    args.Expect(0, 4);
    std::wstring templatePath;
    if (args.Given(0)) {
      // Checks the raw type before reading the text, so a number passed as Template gets
      // DISP_E_TYPEMISMATCH, tied to that argument's position.
      if (V_VT(&args.Raw(0)) != VT_BSTR) throw Refusal{DISP_E_TYPEMISMATCH, {}, args.position(0)};
      templatePath = args.Text(0);
    }
    // An omitted or false NewTemplate passes. The two arguments after it count toward the limit of
    // four but are not read.
    if (args.Given(1) && args.Bool(1)) Refuse(L"New templates are not made here", args.position(1));
    auto doc = std::make_shared<Document>();
    // Runs before the document is listed, so a refused template throws from here and leaves both
    // the list and the active document as they were. With no template the path is empty and the
    // position is -1, as there is no argument to blame.
    doc->id = Ask(kNew, {Value::Text(templatePath)}, args.Given(0) ? args.position(0) : -1).AsInt();
    instance.documents.push_back(doc);
    instance.active = doc;
    SetObject(result, NewDocumentObject(app_, doc));
  }

 private:
  static constexpr Member kMembers[] = {{14, L"Add", kMethod}};
  AppRef app_;
};

}  // namespace

// Lets the base class do the dispatch, then renames the source of a raised exception, so clients
// see Word as its origin. The old string is freed first because the caller's EXCEPINFO owns just
// one.
HRESULT WordObject::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argError) {
  HRESULT hr = DispatchObject::Invoke(id, iid, lcid, flags, params, result, exception, argError);
  if (hr == DISP_E_EXCEPTION && exception) {
    SysFreeString(exception->bstrSource);
    exception->bstrSource = SysAllocString(L"Microsoft Word");
  }
  return hr;
}

void Refuse(const std::wstring& text, int position) { throw Refusal{kWordRefused, text, position}; }

// Tests for quitting first because Quit also marks the open documents closed; in the other order a
// client would hear about a closed document when the whole application has gone.
void CheckOpen(const AppRef& app, const Document& doc) {
  if (app.instance().quit) Refuse(L"Word has quit");
  if (doc.closed) Refuse(L"The document has been closed");
}

// Accepts a VT_I2 and nothing else, so even a VT_BOOL is a type mismatch. Zero is false and other
// values, such as 1 or -1, are true; an omitted argument yields the caller's default.
bool ShortFlag(const Args& args, size_t i, bool missing) {
  if (!args.Given(i)) return missing;
  if (V_VT(&args.Raw(i)) != VT_I2) throw Refusal{DISP_E_TYPEMISMATCH, {}, args.position(i)};
  return V_I2(&args.Raw(i)) != 0;
}

// Holds a counted reference, so an object that stores an AppRef keeps the application alive even
// after the client drops its own pointer to it.
AppRef::AppRef(Application* app) : app_(app) { app_->AddRef(); }
AppRef::~AppRef() { app_->Release(); }
Instance& AppRef::instance() const { return app_->instance(); }

Application::Application()
    : WordObject(L"Application", kApplicationMembers, std::size(kApplicationMembers)) {
  face_ = new lvoffice::RunningFace(this, kApplicationClsid);
  // The weak registration takes no counted reference, so the table entry alone does not keep the
  // face alive. A failed registration is tolerated: 0 marks that there is nothing to revoke later.
  if (FAILED(RegisterActiveObject(face_, kApplicationClsid, ACTIVEOBJECT_WEAK, &registration_)))
    registration_ = 0;
}

// Runs once: the flag is set before any other work, so a second call, such as the one from
// LastReleased after a client's Quit, returns at once. Documents are marked closed as well as
// dropped from the list, since client objects may still share them and test that mark.
void Application::Quit() {
  if (instance_.quit) return;
  instance_.quit = true;
  for (auto& doc : instance_.documents) {
    if (doc->closed) continue;
    doc->closed = true;
    // The catch sits inside the loop so that one refused close does not keep the remaining
    // documents from being closed.
    try {
      Ask(kClose, {Value::Int(doc->id)});
    } catch (const Refusal&) {
      // a helper that is gone has no document left to close
    }
  }
  instance_.documents.clear();
  instance_.active.reset();
  if (face_) face_->Detach();
  // Revokes the entry before the face is released, because the weak entry would otherwise point at
  // an object that may be gone.
  if (registration_) RevokeActiveObject(registration_, nullptr);
  registration_ = 0;
  if (face_) face_->Release();
  face_ = nullptr;
}

void Application::LastReleased() { Quit(); }

void Application::Call(DISPID id, CallKind kind, const Args& args, VARIANT* result) {
  if (instance_.quit) Refuse(L"Word has quit");
  // Serves both directions of a boolean property: a get writes the setting to the result, any
  // other kind stores the passed value in it.
  auto flag = [&](bool& setting) {
    if (kind == kGet) SetBool(result, setting);
    else setting = args.ValueBool();
  };
  switch (id) {
    case 6: return SetObject(result, NewDocuments(AppRef(this)));
    case 94:
      if (kind == kGet) return SetInt(result, instance_.displayAlerts);
      {
        int32_t level = args.ValueInt();
        // Only 0, -1 and -2 are stored; a value such as 1 throws before the assignment, so the
        // earlier level stays.
        if (level != 0 && level != -1 && level != -2) throw Refusal{E_INVALIDARG, L"Unknown alert level", 0};
        instance_.displayAlerts = level;
      }
      return;
    case 26: return flag(instance_.screenUpdating);
    case 23: return flag(instance_.visible);
    case 134:
      if (kind == kGet) return SetInt(result, instance_.windowState);
      {
        int32_t state = args.ValueInt();
        if (state < 0 || state > 2) throw Refusal{E_INVALIDARG, L"Unknown window state", 0};
        instance_.windowState = state;
      }
      return;
    case 1105:
      // Quit(SaveChanges, OriginalFormat, RouteDocument): nothing is saved.
      args.Expect(0, 3);
      return Quit();
    case 5:
      // The new Selection is tied to the document active now. Activating another document later
      // does not redirect a Selection the client already holds.
      if (!instance_.active || instance_.active->closed) Refuse(L"This command is not available because no document is open");
      return SetObject(result, NewSelection(AppRef(this), instance_.active));
  }
}

DispatchObject* NewDocuments(const AppRef& app) { return new Documents(app); }

}  // namespace lvword
