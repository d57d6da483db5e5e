// TTableWindow: the document window of every list of the program. It owns
// one table view (made by the descendant in MakeTableView) with a status
// bar under it, keeps its position ("Coords", "Maximized") and the view's
// settings in the INI file, and offers menu commands to its children first.
// The same window lives in dialogs as an embedded control (kind 2), which
// keeps only the view's settings, under the view's name with "Dlg".
//
// Construction goes through Create, CreateSimple and CreateEmbedded: the
// view can only be made once the descendant's object is complete, and a
// window without a view is never returned.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "reports/table_status_bar.h"
#include "reports/table_view.h"
#include "ui/doc_window.h"

// Window kinds.
enum : uint8_t { twPlain = 0, twSplit = 1, twEmbedded = 2 };

// View style bit of embedded views that are made without loading their rows.
inline constexpr uint16_t tvsCreateUnloaded = 0x4000;

// Font changes the main window broadcasts; the view's reload command is 45002.
enum : uint16_t { cmTableFontChanged = 45003, cmStatusFontChanged = 45004, cmGridFontChanged = 45005 };

// The MDI client of the application's main window, nil without one.
TWindowBase* TableWindowMdiClient();

class TTableWindow : public TDocWindow {
 public:
  TTableWindow(TWindowBase* parent, uint8_t kind, const char* title);
  ~TTableWindow() override;

  // T derives from TTableWindow with the constructor (parent, kind, title,
  // args...); nil when the view cannot be made. A nil parent is the MDI
  // client of the main window.
  template <class T, class... Args>
  static T* Create(TWindowBase* parent, uint8_t kind, void* owner, const char* title, Args&&... args);
  template <class T, class... Args>
  static T* CreateSimple(const char* title, void* owner, Args&&... args) {
    return Create<T>(nullptr, twPlain, owner, title, std::forward<Args>(args)...);
  }
  template <class T, class... Args>
  static T* CreateEmbedded(TWindowBase* parent, void* owner, Args&&... args);

  TTableView* View = nullptr;  // a child window, destroyed with this one
  uint8_t TableKind = twPlain;
  std::unique_ptr<TTableStatusBar> StatusBar;
  uint8_t FocusPending = 0;

  // The outer size that shows rows rows of the view with its status bar.
  SIZE EmbeddedSize(int rows);

  // ---- inherited ----
  bool Dispatch(TMessage& msg) override;
  bool CreateHandle() override;
  const char* ClassName() override;
  void FillClassInfo(WNDCLASSEXA& info) override;
  void AfterCreate() override;
  void OnCommand(TMessage& msg) override;
  void OnDestroy(TMessage& msg) override;
  void OnActivate(TMessage& msg) override;
  void OnSize(TMessage& msg) override;
  int16_t HelpId() override;
  uint16_t TransferData(void* buffer, int direction) override;

  // ---- appended operations, in slot order ----
  virtual TTableView* MakeTableView(void* owner) = 0;
  virtual void OnEraseBackground(TMessage& msg);
  virtual void OnSetFocus(TMessage& msg);
  virtual void OnNcActivate(TMessage& msg);
  // Embedded windows tell their dialog: WM_COMMAND 1 (ok) or 2.
  virtual void EndEmbedded(bool ok);
  virtual void Layout(int width, int height);
  // Hide TWindow's own placement memory: this one goes to the INI file.
  virtual void SavePlacement();
  virtual void LoadPlacement();
  // Embedded windows only.
  virtual void OnEnable(TMessage& msg);
  virtual void OnKeyDown(TMessage& msg);

  // The INI section of the window: the view's settings name, at most 127.
  ShortStr PlacementSection();

  // Second step of the construction: the view (false without one).
  virtual bool Init(void* owner);

 protected:
  // Places a status bar and its view: the bar at the bottom of the band.
  static void PlacePane(TTableView* view, TTableStatusBar* bar, int top, int width, int height, bool repaint);
};

// The four numbers of a "Coords" value ("%i,%i,%i,%i"): false for any text
// that is not exactly four 32-bit numbers.
bool ScanWindowCoords(std::string_view text, int32_t coords[4]);

// The file table windows keep their places in (the view settings' file).
ShortStr TableWindowIniFile();

template <class T, class... Args>
T* TTableWindow::Create(TWindowBase* parent, uint8_t kind, void* owner, const char* title, Args&&... args) {
  if (!parent) parent = TableWindowMdiClient();
  auto* window = new (std::nothrow) T(parent, kind, title, std::forward<Args>(args)...);
  if (!window) return nullptr;
  if (!window->Init(owner)) {
    DisposeObject(window);
    return nullptr;
  }
  return window;
}

template <class T, class... Args>
T* TTableWindow::CreateEmbedded(TWindowBase* parent, void* owner, Args&&... args) {
  return Create<T>(parent, twEmbedded, owner, "", std::forward<Args>(args)...);
}


// A table window whose view a function makes, for lists that need no window
// type of their own (the choosers of dialogs).
class TMadeTableWindow : public TTableWindow {
 public:
  using Maker = std::function<TTableView*(TTableWindow& window, void* owner)>;
  TMadeTableWindow(TWindowBase* parent, uint8_t kind, const char* title, Maker maker)
      : TTableWindow(parent, kind, title), maker_(std::move(maker)) {}
  TTableView* MakeTableView(void* owner) override { return maker_ ? maker_(*this, owner) : nullptr; }

 private:
  Maker maker_;
};
