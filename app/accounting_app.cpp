// TAccountingApp: construction, the main window and the application title.
#include "app/accounting_app.h"

#include <new>

#include "app/app_texts.h"
#include "app/main_window.h"
#include "core/res_text.h"

namespace {

std::string AppTitle() { return LoadResString(kTextAppTitle).Str(); }

}  // namespace

TAccountingApp::TAccountingApp() : TApplicationBase(AppTitle().c_str()), Title(Name) {}

TAccountingApp::~TAccountingApp() = default;

TAccountingApp* TAccountingApp::Create(StartOutcome& outcome) {
  outcome = StartOutcome::Failed;
  auto* app = new (std::nothrow) TAccountingApp();
  if (!app) return nullptr;
  app->Init();
  outcome = StartOutcome::Started;
  return app;
}

void TAccountingApp::InitMainWindow() { MainWindow = new (std::nothrow) TMainWindow(Title.c_str()); }

void TAccountingApp::ReportError(int32_t) {}
