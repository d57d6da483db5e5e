// A data file on the command line or dropped on the main window: an older
// exchange file goes to the loading (nothing to load into without open
// data, and no notice), another file without the hook that accepts files
// is refused with text 14947.
#include <gtest/gtest.h>
#include <windows.h>

#include "app/data_file_argument.h"
#include "core/app_ini.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "menu_test_support.h"
#include "script/runtime/app_hooks.h"
#include "ui/service_pending.h"

using namespace menu_test;

namespace {

std::string g_hookIni;
void HookIni(ShortStr& name) { name = ShortStr(g_hookIni); }

}  // namespace

TEST(DataFileArgument, OlderFilesAreLoadedOtherFilesNeedTheHook)
{
  InitLocaleModule();
  const std::string folder = TempFolder("lv_data_file_argument");
  g_hookIni = folder + "\\hooks.ini";
  DeleteFileA(g_hookIni.c_str());
  auto savedQuery = AppPrivateIniNameQuery;
  AppPrivateIniNameQuery = HookIni;
  LoadAppHookTable();
  auto savedBox = BoxFunction;
  BoxFunction = &RecordBox;
  struct Case {
    const char* name;
    std::string box;
  };
  const Case cases[] = {
      {"C:\\DATA\\DATA.SHP", ""},
      {"C:\\DATA\\data.shp", ""},
      {"C:\\DATA\\DATA.TXT", LoadResString(14947).Str() + " C:\\DATA\\DATA.TXT"},
  };
  for (const Case& c : cases) {
    Boxes.clear();
    EXPECT_FALSE(OpenDataFileArgument(ShortStr(c.name))) << c.name;
    ASSERT_EQ(Boxes.size(), c.box.empty() ? 0u : 1u) << c.name;
    if (!c.box.empty()) EXPECT_EQ(Boxes[0], c.box) << c.name;
  }
  BoxFunction = savedBox;
  UnloadAppHooks();
  AppPrivateIniNameQuery = savedQuery;
  DeleteFileA(g_hookIni.c_str());
}
