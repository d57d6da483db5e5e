// Desktop, frames, documents, controllers, dispatch and URLs.
#include "sheet/otk/desktop.h"

namespace otk {

using detail::Call;
using detail::CallWrapped;
using detail::CallWrappedOrNull;

namespace {

// Drives the suite's desktop, frames, documents and dispatch objects by calling the held object by
// method name and converting the result. URL records take a longer way: they are copied into a
// suite struct for the call and, when parsing or assembling, read back into the caller's record.
// The two tables here pair the suite's field names with the C++ members. The struct maker, the
// reader and the array constructor all walk them by index and depend on their shared order.
const wchar_t* const kUrlFields[11] = {L"Complete", L"Main",   L"Protocol", L"User",
                                       L"Password", L"Server", L"Port",     L"Path",
                                       L"Name",     L"Arguments", L"Mark"};

// Entry i must stand for the same field as kUrlFields[i]; index 6, for example, is Port in both.
// As all members have the same type, a swapped pair would still compile but would store one part
// of the URL under another's name.
std::wstring URL::*const kUrlMembers[11] = {&URL::Complete, &URL::Main,   &URL::Protocol,
                                            &URL::User,     &URL::Password, &URL::Server,
                                            &URL::Port,     &URL::Path,   &URL::Name,
                                            &URL::Arguments, &URL::Mark};

// An empty list is converted too, so the argument is still sent and the positions of the others do
// not shift.
Variant Arguments(const XInterface& self, const PropertyValues& arguments) {
  return self.getServiceManager().MakePropertyValueArray(arguments);
}

// Calls an in-and-out URL method: the struct is read back into url before
// the result's type is tested.
bool CallWithUrl(const XInterface& self, const wchar_t* method, URL& url,
                 std::vector<Variant> more) {
  ServiceManager sm = self.getServiceManager();
  DispatchRef made = MakeURLStruct(sm, url);
  // The URL struct is the first argument and the extras follow; parseSmart gives {url,
  // smartProtocol}.
  std::vector<Variant> args{VObj(made.get())};
  for (Variant& arg : more) args.push_back(std::move(arg));
  // The call itself, kept here so the argument can be read back after it.
  std::vector<Variant> reversed(args.rbegin(), args.rend());
  Variant result;
  // IDispatch takes its arguments last to first, so parseSmart's pair is passed here as
  // {smartProtocol, url}.
  DispatchCallByName(self.getDispatch().get(), method, reversed.data(),
                     static_cast<UINT>(reversed.size()), &result);
  // The struct was the first argument, so it is the last element of the reversed array, however
  // many extras there are.
  DispatchRef back = OtkCheck(reversed.back());
  // Reads into a temporary first: if fetching a field throws, the caller's url keeps its old
  // content.
  URL read = ReadURL(sm, back.get());
  url = read;
  return VariantToBool(result);
}

}  // namespace

// The array must follow the table order: fields[0] becomes Complete, fields[5] Server and
// fields[10] Mark.
URL::URL(const std::array<std::wstring, 11>& fields) {
  for (size_t i = 0; i < 11; ++i) this->*kUrlMembers[i] = fields[i];
}

// Writes all eleven fields, empty ones included, so nothing in the new struct is left at its
// default.
DispatchRef MakeURLStruct(ServiceManager serviceManager, const URL& url) {
  DispatchRef made = serviceManager.Bridge_GetStruct(L"com.sun.star.util.URL");
  for (size_t i = 0; i < 11; ++i) DispatchPutByName(made.get(), kUrlFields[i], VStr(url.*kUrlMembers[i]));
  return made;
}

// Reading needs no service manager, as the fields are fetched straight from the struct by name.
URL ReadURL(ServiceManager, IDispatch* url) {
  URL result;
  for (size_t i = 0; i < 11; ++i)
    result.*kUrlMembers[i] = VariantToString(DispatchGetByName(url, kUrlFields[i]));
  return result;
}

// Having no current frame is a normal answer, so the result must be tested before use.
Frame XDesktop::getCurrentFrame() const {
  return CallWrappedOrNull<Frame>(*this, L"getCurrentFrame");
}

Document XComponentLoader::loadComponentFromURL(const std::wstring& url,
                                                const std::wstring& targetFrame, int searchFlags,
                                                const PropertyValues& arguments) const {
  return CallWrapped<Document>(
      *this, L"loadComponentFromURL",
      {VStr(url), VStr(targetFrame), VI4(searchFlags), Arguments(*this, arguments)});
}

void XWindow::setVisible(bool visible) const { Call(*this, L"setVisible", {VBool(visible)}); }
void XWindow::setEnable(bool enabled) const { Call(*this, L"setEnable", {VBool(enabled)}); }
void XWindow::setFocus() const { Call(*this, L"setFocus"); }

Window XFrame::getContainerWindow() const {
  return CallWrapped<Window>(*this, L"getContainerWindow");
}
void XFrame::activate() const { Call(*this, L"activate"); }
void XFrame::deactivate() const { Call(*this, L"deactivate"); }
bool XFrame::isActive() const { return VariantToBool(Call(*this, L"isActive")); }

std::wstring XModel::getURL() const { return VariantToString(Call(*this, L"getURL")); }
// No guard object pairs this with unLockControllers, so a caller that locks must also unlock on
// its error paths.
void XModel::lockControllers() const { Call(*this, L"lockControllers"); }
void XModel::unLockControllers() const { Call(*this, L"unLockControllers"); }
bool XModel::hasControllersLocked() const {
  return VariantToBool(Call(*this, L"hasControllersLocked"));
}
Controller XModel::getCurrentController() const {
  return CallWrapped<Controller>(*this, L"getCurrentController");
}

bool XModifiable::isModified() const { return VariantToBool(Call(*this, L"isModified")); }
void XModifiable::setModified(bool modified) const {
  Call(*this, L"setModified", {VBool(modified)});
}

void XStorable::store() const { Call(*this, L"store"); }
// In the suite's API this makes url the document's new location, while storeToURL writes a copy
// and leaves the location as it was.
void XStorable::storeAsURL(const std::wstring& url, const PropertyValues& arguments) const {
  Call(*this, L"storeAsURL", {VStr(url), Arguments(*this, arguments)});
}
void XStorable::storeToURL(const std::wstring& url, const PropertyValues& arguments) const {
  Call(*this, L"storeToURL", {VStr(url), Arguments(*this, arguments)});
}
bool XStorable::hasLocation() const { return VariantToBool(Call(*this, L"hasLocation")); }
std::wstring XStorable::getLocation() const {
  return VariantToString(Call(*this, L"getLocation"));
}

// With true, a party that vetoes the close takes over the duty to close the document later, so the
// caller must not count on still owning it.
void XClosable::close() const { Call(*this, L"close", {VBool(true)}); }

Frame XController::getFrame() const { return CallWrappedOrNull<Frame>(*this, L"getFrame"); }

// A null object is not rejected here; it is sent as a null VT_DISPATCH value.
bool XSelectionSupplier::select(IDispatch* object) const {
  return VariantToBool(Call(*this, L"select", {VObj(object)}));
}
bool XSelectionSupplier::select(const XInterface& object) const {
  return select(object.getDispatch().get());
}
// Returns the bare object because the kind of selection varies; the caller picks the wrapper that
// fits.
DispatchRef XSelectionSupplier::getSelection() const {
  return detail::CallObjectOrNull(*this, L"getSelection");
}

// The command is passed as plain text, so it needs no parsed URL record, unlike
// XDispatch::dispatch.
Variant XDispatchHelper::executeDispatch(const XDispatchProvider& provider,
                                         const std::wstring& command,
                                         const std::wstring& targetFrame,
                                         const PropertyValues& arguments) const {
  return Call(*this, L"executeDispatch",
              {detail::ObjectArg(provider), VStr(command), VStr(targetFrame), VI4(0),
               Arguments(*this, arguments)});
}

bool XURLTransformer::parseStrict(URL& url) const {
  return CallWithUrl(*this, L"parseStrict", url, {});
}

bool XURLTransformer::parseSmart(URL& url, const std::wstring& smartProtocol) const {
  std::vector<Variant> more;
  more.push_back(VStr(smartProtocol));
  // more is moved in because CallWithUrl takes the list by value and moves its elements on behind
  // the URL struct.
  return CallWithUrl(*this, L"parseSmart", url, std::move(more));
}

// The reverse of parsing: the suite builds the complete text from the parts, and the record is
// then read back whole.
bool XURLTransformer::assemble(URL& url) const { return CallWithUrl(*this, L"assemble", url, {}); }

// The URL is input only, so the struct is not read back after the call.
std::wstring XURLTransformer::getPresentation(const URL& url, bool withPassword) const {
  DispatchRef made = MakeURLStruct(getServiceManager(), url);
  return VariantToString(
      Call(*this, L"getPresentation", {VObj(made.get()), VBool(withPassword)}));
}

// Sends the fields as they stand and parses nothing, so a record with only Complete filled should
// go through a transformer first. No result comes back to the caller.
void XDispatch::dispatch(const URL& url, const PropertyValues& arguments) const {
  DispatchRef made = MakeURLStruct(getServiceManager(), url);
  Call(*this, L"dispatch", {VObj(made.get()), Arguments(*this, arguments)});
}

// Binds this existing wrapper to a new instance; it does not return a new wrapper.
void Desktop::Create(const ServiceManager& serviceManager) {
  detail::BindNewInstance(*this, serviceManager, L"com.sun.star.frame.Desktop");
}

void DispatchHelper::Create(const ServiceManager& serviceManager) {
  detail::BindNewInstance(*this, serviceManager, L"com.sun.star.frame.DispatchHelper");
}

}  // namespace otk
