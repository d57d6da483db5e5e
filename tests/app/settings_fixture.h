// The settings dialog's tests: the program's INI file in the temporary
// folder, the notifications of a store kept, message boxes answered and
// kept, the live options fresh, and a user with the rights 4 and 1.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "accounting/user_table.h"
#include "app/settings_dialog.h"
#include "app/settings_record.h"
#include "app/shell_options.h"
#include "core/app_ini.h"
#include "core/date_text.h"
#include "core/message_box.h"
#include "core/res_text.h"
#include "ui/tab_page_list.h"

class SettingsFixture : public ::testing::Test {
 public:
  static inline std::string IniFile;
  static inline std::vector<uint32_t> Notices;
  static inline std::vector<std::string> BoxTexts;
  static inline int BoxReply = IDYES;

  static int WINAPI AnswerBox(HWND, LPCSTR text, LPCSTR, UINT) {
    BoxTexts.emplace_back(text ? text : "");
    return BoxReply;
  }

 protected:
  void SetUp() override {
    InitLocaleModule();
    LoadLocaleDateFormats();
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    IniFile = std::string(temp) + "LVSETTST.INI";
    DeleteFileA(IniFile.c_str());
    savedIni = AppIniNameQuery;
    AppIniNameQuery = [](ShortStr& name) { name = ShortStr(IniFile); };
    savedPost = PostSettingsNotice;
    PostSettingsNotice = [](uint32_t c) { Notices.push_back(c); };
    savedBox = BoxFunction;
    BoxFunction = &AnswerBox;
    Notices.clear();
    BoxTexts.clear();
    BoxReply = IDYES;
    ShellSettings = TShellSettings{};
    users = std::make_unique<TUserTable>(0, 0);
    users->CurrentUser = std::make_unique<TUserRecord>("Ivanov");
    users->CurrentUser->UserFlags = 0x10005;
    UsersTable = users.get();
  }
  void TearDown() override {
    UsersTable = nullptr;
    UserMenusChanged = AppHooksChanged = false;
    BoxFunction = savedBox;
    PostSettingsNotice = savedPost;
    AppIniNameQuery = savedIni;
    ShellSettings = TShellSettings{};
    DeleteFileA(IniFile.c_str());
  }

  // The page of the index shown, as its type (nil for another type).
  template <class Page>
  static Page* ShowPage(TDialog& settings, int index) {
    TTabPageList& pages = *dynamic_cast<TSettingsDialog&>(settings).Pages;
    pages.SelectPage(index);
    return dynamic_cast<Page*>(pages.CurrentPage);
  }

  std::unique_ptr<TUserTable> users;
  IniNameQuery savedIni = nullptr;
  void (*savedPost)(uint32_t) = nullptr;
  MessageBoxFunction savedBox = nullptr;
};
