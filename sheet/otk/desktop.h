// The suite's desktop, frames, windows, documents, controllers, the
// dispatch helper for ".uno:" commands, the URL transformer and its record.
// Destroying a document wrapper never closes the document: only close does.
#pragma once

#include <array>
#include <string>

#include "sheet/otk/object_model.h"

namespace otk {

// Declares the wrappers for the suite's desktop object model and the URL record used for
// dispatching. The X classes carry the methods, and the concrete classes combine them over one
// held object through virtual inheritance. A caller starts at Desktop, which loads a document or
// gives the current frame, and goes from a document to its controller, then to the frame and its
// window. URL records are filled by the transformer before they are dispatched. The forward
// declarations let interfaces return wrappers that are defined further down.
class Document;
class Frame;
class Window;
class Controller;

// com.sun.star.util.URL; every field travels as text, Port included.
struct URL {
  URL() = default;
  // Explicit, so that an array of texts is never taken for a URL by implicit conversion.
  explicit URL(const std::array<std::wstring, 11>& fields);
  std::wstring Complete, Main, Protocol, User, Password, Server, Port, Path, Name, Arguments,
      Mark;
};

// The result owns a separate struct: later changes to it do not reach url unless it is read back
// with ReadURL.
DispatchRef MakeURLStruct(ServiceManager serviceManager, const URL& url);
URL ReadURL(ServiceManager serviceManager, IDispatch* url);

class XDesktop : public virtual XInterface {
 public:
  Frame getCurrentFrame() const;  // may hold no object
};

class XComponentLoader : public virtual XInterface {
 public:
  Document loadComponentFromURL(const std::wstring& url, const std::wstring& targetFrame,
                                int searchFlags, const PropertyValues& arguments) const;
};

class XWindow : public virtual XInterface {
 public:
  void setVisible(bool visible) const;
  void setEnable(bool enabled) const;
  void setFocus() const;
};

class XFrame : public virtual XInterface {
 public:
  Window getContainerWindow() const;
  void activate() const;
  void deactivate() const;
  bool isActive() const;
};

// Has no methods; it serves as the type of the provider argument in executeDispatch. Frame and
// Controller can be passed there, Document cannot.
class XDispatchProvider : public virtual XInterface {};

class XModel : public virtual XInterface {
 public:
  std::wstring getURL() const;
  void lockControllers() const;
  void unLockControllers() const;
  bool hasControllersLocked() const;
  Controller getCurrentController() const;
};

class XModifiable : public virtual XInterface {
 public:
  bool isModified() const;
  void setModified(bool modified) const;
};

// A document that has not been stored yet has no location, so test hasLocation before calling
// store.
class XStorable : public virtual XInterface {
 public:
  void store() const;
  void storeAsURL(const std::wstring& url, const PropertyValues& arguments) const;
  void storeToURL(const std::wstring& url, const PropertyValues& arguments) const;
  bool hasLocation() const;
  std::wstring getLocation() const;
};

class XClosable : public virtual XInterface {
 public:
  // Always sends true: the caller gives up ownership.
  void close() const;
};

class XController : public virtual XInterface {
 public:
  Frame getFrame() const;  // may hold no object
};

class XSelectionSupplier : public virtual XInterface {
 public:
  bool select(IDispatch* object) const;
  // Convenience for wrappers; it forwards the held object to the pointer overload.
  bool select(const XInterface& object) const;
  DispatchRef getSelection() const;  // may be null
};

class XDispatchHelper : public virtual XInterface {
 public:
  // The search flags are always 0; the result is the suite's, unconverted.
  Variant executeDispatch(const XDispatchProvider& provider, const std::wstring& command,
                          const std::wstring& targetFrame, const PropertyValues& arguments) const;
};

class XURLTransformer : public virtual XInterface {
 public:
  // url is both input and output. It is overwritten with what the suite left in the struct even
  // when the result is false, so keep a copy if the original text is still needed.
  bool parseStrict(URL& url) const;
  bool parseSmart(URL& url, const std::wstring& smartProtocol) const;
  bool assemble(URL& url) const;
  std::wstring getPresentation(const URL& url, bool withPassword) const;
};

class XDispatch : public virtual XInterface {
 public:
  void dispatch(const URL& url, const PropertyValues& arguments) const;
};

class Desktop : public XDesktop, public XComponentLoader, public virtual ObjectHolder {
  OTK_WRAPPER(Desktop)
  void Create(const ServiceManager& serviceManager);
};

class Frame : public XFrame, public XDispatchProvider, public virtual ObjectHolder {
  OTK_WRAPPER(Frame)
};

class Window : public XWindow, public virtual ObjectHolder {
  OTK_WRAPPER(Window)
};

// Has no direct way to its frame: go through getCurrentController and then getFrame, which may
// give an empty wrapper.
class Document : public XModel, public XModifiable, public XStorable, public XClosable,
                 public virtual ObjectHolder {
  OTK_WRAPPER(Document)
};

// Can be the target of a dispatch helper call and also gives access to the current selection.
class Controller : public XController, public XDispatchProvider, public XSelectionSupplier,
                   public virtual ObjectHolder {
  OTK_WRAPPER(Controller)
};

class DispatchHelper : public XDispatchHelper, public virtual ObjectHolder {
  OTK_WRAPPER(DispatchHelper)
  void Create(const ServiceManager& serviceManager);
};

// Has no Create of its own, unlike Desktop and DispatchHelper, so the service instance must be
// made elsewhere and then wrapped.
class URLTransformer : public XURLTransformer, public virtual ObjectHolder {
  OTK_WRAPPER(URLTransformer)
};

// Takes commands as URL records through dispatch and exposes its state as properties.
class AutoRecovery : public virtual PropertySet, public XDispatch {
  OTK_WRAPPER(AutoRecovery)
};

}  // namespace otk
