// A window that writes down which renumbered messages reach it and when its
// default procedure ends a command, so tests can read the route back.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ui/window.h"

using RouteLog = std::vector<std::string>;

class ProbeWindow : public TWindow {
 public:
  ProbeWindow(TWindowBase* parent, std::string name, RouteLog& log, const char* systemClass = nullptr)
      : TWindow(parent, name.c_str()), Name(std::move(name)), Log(log), SystemClass(systemClass) {}

  std::string Name;
  RouteLog& Log;
  const char* SystemClass;
  std::set<uint32_t> Handled;  // renumbered numbers this window takes

  bool Dispatch(TMessage& msg) override {
    if (msg.Message >= kChildIdBase && msg.Message <= 0xFFFF) {
      char entry[64];
      std::snprintf(entry, sizeof entry, "%s:%04X", Name.c_str(), unsigned(msg.Message));
      Log.push_back(entry);
      if (Handled.count(msg.Message)) return true;
    }
    return TWindow::Dispatch(msg);
  }
  void DefaultProc(TMessage& msg) override {
    if (msg.Message == WM_COMMAND) Log.push_back(Name + ":default");
    TWindow::DefaultProc(msg);
  }
  const char* ClassName() override { return SystemClass ? SystemClass : TWindow::ClassName(); }
  // System classes exist already.
  bool RegisterClass() override { return SystemClass ? true : TWindow::RegisterClass(); }
};
