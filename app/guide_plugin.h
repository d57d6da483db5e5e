// The plug-in's guide, browser, help and HTML Help entries, each looked up
// by name at the call; a missing plug-in or entry does nothing and answers
// 0. Every call but PluginGuideHwnd runs in the plug-in's floating-point
// mode. Texts cross as nul-terminated code page 1251.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/short_str.h"

// What the program hands the guide control: a link address (the control
// navigates on 1), a request for a new window (the new control's handle),
// and the title of a page shown.
using GuideLinkCallback = int32_t(WINAPI*)(int32_t unused, const char* address);
using GuideNewWindowCallback = int32_t(WINAPI*)(void* userData);
using GuideTitleCallback = int32_t(WINAPI*)(void* userData, const char* title);

bool PluginGuideInit(const char* docsFolder);
void PluginGuideDone();
int32_t PluginGuideCreate(HWND parent, const RECT* rect, int32_t reserved, const char* docsFolder,
                          const char* startPage, const char* controlName, void* userData, GuideLinkCallback link,
                          GuideNewWindowCallback newWindow, GuideTitleCallback title, int32_t opener);
void PluginGuideDestroy(int32_t control);
HWND PluginGuideHwnd(int32_t control);
bool PluginGuideExec(int32_t control, const ShortStr& command);
bool PluginGuideGoToURL(int32_t control, const ShortStr& address, int32_t newWindow);

int32_t PluginWBCreate(HWND parent, const RECT* rect, int32_t style);
void PluginWBDestroy(int32_t control);
HWND PluginWBHwnd(int32_t control);
bool PluginWBGoToURL(int32_t control, const ShortStr& address);

void PluginGuideHelpContent();
void PluginGuideHelpUsage();
// second may be nil.
void PluginGuideHelpContext(const char* topic, const char* second);
void PluginGuideHelpKeyword(const char* keyword);
// topic may be nil.
void PluginGuideHelpCommand(const char* documentName, const char* topic);
// file may carry "::" and a position inside it; true when shown.
bool PluginRunHtmlHelp(HWND window, const ShortStr& file, int32_t context);
