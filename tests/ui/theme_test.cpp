// Theming: without the library or with an entry missing every wrapper falls
// back and buttons are plain, with no error; a button keeps the look it was
// made with; a themed button draws the state the visual styles expect.
// The library is replaced through the binding's seams, never removed.
#include <gtest/gtest.h>

#include <vector>

#include "ui/theme.h"

namespace {

// Runs the theme wrappers and the themed buttons against a replaced library and checks what they
// return and draw. Bind installs a loader and the fake resolver, then makes the binding forget its
// library, so that the next theme call goes through the replacements. The fakes and the tests
// share file-wide variables for the loader's calls, the property flags and the drawn states. These
// are cleared before each test, and the Windows functions are put back after it.
int LoaderCalls = 0;
HMODULE WINAPI NoLibrary(LPCSTR) {
  ++LoaderCalls;
  return nullptr;
}

// A stand-in library: the program's own module, with entries of our own.
HMODULE WINAPI OwnModule(LPCSTR) {
  ++LoaderCalls;
  // Any non-null module will do, because FakeEntries ignores the handle and looks only at the
  // name.
  return GetModuleHandleA(nullptr);
}

DWORD FakeProperties = 0;
std::vector<int> DrawnStates;
DWORD WINAPI FakeGetProperties() { return FakeProperties; }
void WINAPI FakeSetProperties(DWORD flags) { FakeProperties = flags; }
// Just a non-null mark for an opened theme; the other fakes never use it as a pointer.
HTHEMEDATA WINAPI FakeOpen(HWND, LPCWSTR) { return reinterpret_cast<HTHEMEDATA>(1); }
HRESULT WINAPI FakeClose(HTHEMEDATA) { return S_OK; }
HRESULT WINAPI FakeDraw(HTHEMEDATA, HDC, int, int state, const RECT*, const RECT*) {
  DrawnStates.push_back(state);
  return S_OK;
}

// The one entry that FakeEntries reports as absent; null means that its whole table is available.
const char* MissingEntry = nullptr;

FARPROC WINAPI FakeEntries(HMODULE, LPCSTR name) {
  if (MissingEntry && lstrcmpA(name, MissingEntry) == 0) return nullptr;
  struct {
    const char* Name;
    void* Entry;
  } table[] = {
      {"GetThemeAppProperties", reinterpret_cast<void*>(&FakeGetProperties)},
      {"SetThemeAppProperties", reinterpret_cast<void*>(&FakeSetProperties)},
      {"OpenThemeData", reinterpret_cast<void*>(&FakeOpen)},
      {"CloseThemeData", reinterpret_cast<void*>(&FakeClose)},
      {"DrawThemeBackground", reinterpret_cast<void*>(&FakeDraw)},
  };
  for (auto& entry : table)
    if (lstrcmpA(name, entry.Name) == 0) return reinterpret_cast<FARPROC>(entry.Entry);
  // Names outside the table give null, as GetProcAddress does for an export that a module lacks.
  return nullptr;
}

class Theming : public ::testing::Test {
 protected:
  void SetUp() override {
    LoaderCalls = 0;
    FakeProperties = 0;
    MissingEntry = nullptr;
    DrawnStates.clear();
  }
  void TearDown() override {
    ThemeModuleLoader = &LoadLibraryA;
    ThemeEntryResolver = &GetProcAddress;
    // Comes after both pointers are restored, so that the next binding cannot pick up the fakes
    // again.
    ForgetThemeLibrary();
  }
  void Bind(ThemeModuleLoaderFunction loader) {
    ThemeModuleLoader = loader;
    ThemeEntryResolver = &FakeEntries;
    ForgetThemeLibrary();
  }
  TThemedButton* Button(TDialog* d, uint16_t command) {
    RECT r{10, 10, 110, 40};
    auto* b = new TThemedButton(d, r, "Кнопка", command, 0, command, 0);
    d->AddControlEx(b, nullptr, false, 0, false);
    return b;
  }
};

TEST_F(Theming, MissingLibraryGivesEveryFallbackAndIsTriedOnce) {
  Bind(&NoLibrary);
  EXPECT_FALSE(ThemeLibraryReady());
  EXPECT_EQ(ThemeAppProperties(), 0u);
  EXPECT_EQ(ThemeOpenData(nullptr, L"BUTTON"), nullptr);
  EXPECT_EQ(ThemeCloseData(nullptr), E_FAIL);
  EXPECT_EQ(ThemeDrawBackground(nullptr, nullptr, 1, 1, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(ThemeEnableDialogTexture(nullptr, kEtdtEnableTab), E_FAIL);
  EXPECT_FALSE(ThemeIsPartiallyTransparent(nullptr, 1, 1));
  ThemeSetAppProperties(kStapAllowControls);  // nothing happens
  // Eight calls into the binding came before this, so the failed load is remembered and not tried
  // again by each wrapper.
  EXPECT_EQ(LoaderCalls, 1);
}

TEST_F(Theming, MissingEntryOrLibraryMakesPlainButtonsThatStillDraw) {
  for (bool library : {false, true}) {
    Bind(library ? &OwnModule : &NoLibrary);
    MissingEntry = "GetThemeAppProperties";
    FakeProperties = kStapAllowControls;
    // Ready means that the library was loaded: it is true in the second pass although an entry is
    // missing.
    EXPECT_EQ(ThemeLibraryReady(), library);
    auto* d = TDialog::CreateBuiltDefault(nullptr, "plain", bkNone);
    TThemedButton* b = Button(d, 120);
    EXPECT_TRUE(b->Plain);
    ASSERT_TRUE(d->CreateHandle());
    // The low four bits of a button's style hold its kind, so a plain button is owner-drawn too.
    EXPECT_EQ(GetWindowLongA(b->HWnd, GWL_STYLE) & 0x0F, BS_OWNERDRAW);
    RedrawWindow(d->HWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(DrawnStates.empty());
    DisposeObject(d);
  }
}

TEST_F(Theming, ButtonKeepsTheLookItWasMadeWith) {
  Bind(&OwnModule);
  auto* d = TDialog::CreateBuiltDefault(nullptr, "switch", bkNone);
  TThemedButton* before = Button(d, 121);
  // The flag changes between the two constructions, so the first button has to keep a choice made
  // in its constructor.
  ThemeSetAppProperties(ThemeAppProperties() | kStapAllowControls);
  TThemedButton* after = Button(d, 122);
  EXPECT_TRUE(before->Plain);
  EXPECT_FALSE(after->Plain);
  DisposeObject(d);
}

TEST_F(Theming, ThemedButtonDrawsTheStateOfItsSituation) {
  Bind(&OwnModule);
  FakeProperties = kStapAllowControls;
  auto* d = TDialog::CreateBuiltDefault(nullptr, "states", bkNone);
  TThemedButton* b = Button(d, 123);
  ASSERT_TRUE(d->CreateHandle());
  HDC dc = GetDC(b->HWnd);
  RECT r{0, 0, 100, 30};
  b->DrawItem(dc, r, ODS_FOCUS);
  b->DrawItem(dc, r, ODS_DISABLED | ODS_FOCUS | ODS_SELECTED);
  b->DrawItem(dc, r, ODS_SELECTED);
  b->Hot = true;
  b->DrawItem(dc, r, ODS_FOCUS);
  b->DrawItem(dc, r, 0);
  ReleaseDC(b->HWnd, dc);
  // In the order of the calls: focus gives defaulted (5), disabled wins over focus and pressed
  // (4), selected gives pressed (3), and a hot button draws 2 with or without focus.
  EXPECT_EQ(DrawnStates, (std::vector<int>{5, 4, 3, 2, 2}));
  DisposeObject(d);
}

TEST_F(Theming, RealLibraryOfTheSystemBinds) {
  ForgetThemeLibrary();
  EXPECT_TRUE(ThemeLibraryReady());
  EXPECT_GT(ScreenDpiY(), 0);
}

}  // namespace
