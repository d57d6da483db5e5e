// Whole export calls to the "XML" application through the real exports: the
// worker writes the task file while this thread runs the progress dialog.
// Dialogs are answered from a hook on this thread, never by a person.
#include <windows.h>
#include <objbase.h>

#include <fstream>
#include <set>
#include <sstream>

#include "sample_subst.h"
#include "sample_table.h"
#include "sheet/tasks/subst.h"
#include "sheet/tasks/table.h"
#include "sheet_library.h"
#include "tests/sheet/office_servers.h"

namespace {

// Reads in binary mode so line ends stay as written and comparisons are byte for byte. A file that
// can't be opened gives an empty string rather than an error, so callers that need the file to
// exist must check for that.
std::string ReadFile(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::wstring TempPath(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  return std::wstring(folder) + name;
}

// Builds the expected text by loading the record into a table in this process and serialising it
// with tab indents in UTF-8, without going through an export. Equality with the file therefore
// shows that the export path adds or loses nothing; it can't show that the XML itself is right,
// which is why the tests also check a literal beginning.
std::string ExpectedXml(const tblx::TableRecordW& record) {
  auto table = tblx::MakeTable();
  table->LoadRecordW(&record);
  pugi::xml_document doc;
  table->WriteXml(doc);
  std::ostringstream out;
  doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

std::string ExpectedSubstXml(const tblx::SubstRecordW& record) {
  auto set = tblx::NewSubstSet();
  set->LoadRecordW(&record);
  pugi::xml_document doc;
  set->WriteXml(doc);
  std::ostringstream out;
  doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

// Replaces whatever the file held. The stream closes on return, so the text is on disk before an
// export opens the path.
void WriteFile(const std::wstring& path, const char* text) {
  std::ofstream out(path.c_str(), std::ios::binary);
  out << text;
}

// What the hook saw of the dialogs that became active on this thread while it
// was installed. The save dialog is cancelled as the user would; the progress
// dialog is left to end by itself.
struct DialogWatch {
  // These stay empty if the matching dialog is never activated, which the tests use as proof that
  // it did not appear.
  std::wstring progressCaption, stopButton, barClass, saveTypes;
  int saveDialogs = 0;
  std::set<HWND> seenSaveDialogs;
};

// Hook and timer procedures get no user pointer, so they reach the current watch through this
// global. It points at the test's own object and is non-null only while a ScopedDialogWatch
// exists.
DialogWatch* g_watch = nullptr;

std::wstring WindowText(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

// Every item is followed by a bar, the last one too: items A and B give "A|B|". CB_GETLBTEXT takes
// no buffer size, so an item must fit in 128 characters with its terminator.
std::wstring ComboItems(HWND combo) {
  std::wstring items;
  int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    wchar_t item[128] = {};
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
    items += item;
    items += L"|";
  }
  return items;
}

const int kFileTypeList = 0x470;  // cmb1 of the save dialog

// Runs once the save dialog has finished setting itself up (the first
// message its loop dispatches), and cancels it as the user would.
void CALLBACK ReadAndCancelSaveDialog(HWND window, UINT, UINT_PTR id, DWORD) {
  // Window timers repeat until killed; without this the dialog could be read and cancelled again.
  KillTimer(window, id);
  if (g_watch) g_watch->saveTypes = ComboItems(GetDlgItem(window, kFileTypeList));
  // Posted rather than sent, so this callback returns before the dialog handles the cancel.
  PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
}

// On HCBT_ACTIVATE wParam is the window about to become active. Dialogs are told apart by their
// child controls: one with control 202 is taken as the progress dialog, otherwise one with the
// file type list as the save dialog. Other windows are ignored, and the result of CallNextHookEx
// is returned so that activation goes ahead as usual.
LRESULT CALLBACK WatchDialogs(int code, WPARAM wParam, LPARAM lParam) {
  HWND window = reinterpret_cast<HWND>(wParam);
  if (g_watch && window && code == HCBT_ACTIVATE) {
    if (HWND bar = GetDlgItem(window, 202)) {
      wchar_t className[64] = {};
      GetClassNameW(bar, className, 64);
      g_watch->barClass = className;
      g_watch->progressCaption = WindowText(window);
      g_watch->stopButton = WindowText(GetDlgItem(window, IDCANCEL));
    } else if (GetDlgItem(window, kFileTypeList) && g_watch->seenSaveDialogs.insert(window).second) {
      // A dialog is activated again when another program takes the focus
      // for a moment (a loaded machine): count each dialog once.
      ++g_watch->saveDialogs;
      SetTimer(window, 1, 0, ReadAndCancelSaveDialog);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Ties the hook to a scope, so it is removed even when an ASSERT leaves the test early. The watch
// must outlive this object, and only one may exist at a time because g_watch holds a single
// pointer.
class ScopedDialogWatch {
 public:
  explicit ScopedDialogWatch(DialogWatch& watch) {
    g_watch = &watch;
    // The pointer is set before this call so the hook has a target from its first event. Limiting
    // it to the current thread means only dialogs run by the calling thread are seen.
    hook_ = SetWindowsHookExW(WH_CBT, WatchDialogs, nullptr, GetCurrentThreadId());
  }
  ~ScopedDialogWatch() {
    UnhookWindowsHookEx(hook_);
    g_watch = nullptr;
  }
  bool Installed() const { return hook_ != nullptr; }

 private:
  HHOOK hook_;
};

}  // namespace

TEST(XmlExportRun, TableRecordBecomesATaskFileThatReadsBackTheSame) {
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  auto exportA = SHEET_EXPORT(tblx_ExportTableA);
  auto fromXml = SHEET_EXPORT(tblx_ExportTableFromXMLW);
  auto detect = SHEET_EXPORT(tblx_DetectTaskTypeByXMLW);
  SampleTable<wchar_t> wide;
  SampleTable<char> narrow;

  std::wstring first = TempPath(L"sheet_run_first.xml");
  std::wstring second = TempPath(L"sheet_run_second.xml");
  std::wstring third = TempPath(L"sheet_run_third.xml");
  ASSERT_EQ(exportW(L"XML", nullptr, &wide.record, first.c_str()), 0);
  std::string written = ReadFile(first);
  EXPECT_EQ(written, ExpectedXml(wide.record));
  // rfind with position 0 can match only at the start, so this is a prefix test; any other
  // beginning gives npos.
  EXPECT_EQ(written.rfind("<?xml version=\"1.0\"?>\n<table>", 0), 0u);

  // Starts at -1, which is none of the expected answers, so a call that leaves it untouched fails
  // the next check.
  int type = -1;
  EXPECT_EQ(detect(first.c_str(), &type), 0);
  EXPECT_EQ(type, 1);

  // The lower-case name must work like "XML", and ">CLOSE" must be split off the path, since the
  // result is then read from the plain path.
  ASSERT_EQ(fromXml(L"xml", nullptr, first.c_str(), (second + L">CLOSE").c_str()), 0);
  std::string again = ReadFile(second);
  ASSERT_FALSE(again.empty());
  auto reread = tblx::MakeTable();
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(again.c_str()));
  reread->LoadXml(doc);
  EXPECT_EQ(reread->Title(), L"Sales");
  EXPECT_EQ(reread->ShapeCount(), 4);

  // Copies character by character, which gives a usable path only when the temp folder's name is
  // plain ASCII. The same holds for the other narrow paths below.
  std::string narrowPath(third.begin(), third.end());
  ASSERT_EQ(exportA("XML", nullptr, &narrow.record, narrowPath.c_str()), 0);
  EXPECT_EQ(ReadFile(third), written) << "both record forms write the same file";

  DeleteFileW(first.c_str());
  DeleteFileW(second.c_str());
  DeleteFileW(third.c_str());
}

TEST(XmlExportRun, UnwritableFileAndNullRecord) {
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  // The record is null here as well as in the next call, which succeeds, so the 8 comes from the
  // path.
  EXPECT_EQ(exportW(L"XML", nullptr, nullptr, L"Z:\\no\\such\\folder\\t.xml"), 8);
  std::wstring path = TempPath(L"sheet_run_empty.xml");
  EXPECT_EQ(exportW(L"XML", nullptr, nullptr, path.c_str()), 0) << "a null record exports an empty table";
  EXPECT_NE(ReadFile(path).find("<title>"), std::string::npos) << ReadFile(path);
  DeleteFileW(path.c_str());
}

TEST(XmlExportRun, TemplateFillBecomesASubstitutionFileThatReadsBackTheSame) {
  auto fillW = SHEET_EXPORT(tblx_FillTemplateW);
  auto fillA = SHEET_EXPORT(tblx_FillTemplateA);
  auto fromXmlW = SHEET_EXPORT(tblx_FillTemplateFromXMLW);
  auto fromXmlA = SHEET_EXPORT(tblx_FillTemplateFromXMLA);
  auto detectA = SHEET_EXPORT(tblx_DetectTaskTypeByXMLA);
  SampleSubst<wchar_t> wide;
  SampleSubst<char> narrow;

  std::wstring first = TempPath(L"sheet_fill_first.xml");
  std::wstring second = TempPath(L"sheet_fill_second.xml");
  std::wstring third = TempPath(L"sheet_fill_third.xml");
  std::string narrowFirst(first.begin(), first.end()), narrowThird(third.begin(), third.end());
  // The expected text is built from the record alone, so the template name must leave no trace in
  // the file.
  ASSERT_EQ(fillW(L"XML", L"report.odt", nullptr, &wide.record, first.c_str()), 0);
  std::string written = ReadFile(first);
  EXPECT_EQ(written, ExpectedSubstXml(wide.record));
  EXPECT_EQ(written.rfind("<?xml version=\"1.0\"?>\n<subst>", 0), 0u);

  int type = -1;
  EXPECT_EQ(detectA(narrowFirst.c_str(), &type), 0);
  EXPECT_EQ(type, 2);

  ASSERT_EQ(fromXmlW(L"xml", nullptr, nullptr, first.c_str(), second.c_str()), 0);
  // The hint outside the words (9) is written as "none" and read back as 0.
  std::string expectedAgain = written;
  // The attribute with its leading space is 16 characters: 1 for the space, 8 for the name, 1 for
  // the equals sign and 6 for the quoted word. Only the first occurrence goes, and erase throws if
  // none is found.
  expectedAgain.erase(expectedAgain.find(" typehint=\"none\""), 16);
  EXPECT_EQ(ReadFile(second), expectedAgain);

  // The output must be XML for the comparison below, so DEFAULT is tried only where no office
  // suite is registered that it might choose instead.
  const char* fillApp = OfficeSuiteRegistered() ? "XML" : "DEFAULT";
  ASSERT_EQ(fillA(fillApp, nullptr, nullptr, &narrow.record, narrowThird.c_str()), 0)
      << "DEFAULT for a template fill may choose XML";
  EXPECT_EQ(ReadFile(third), written) << "both record forms write the same file";
  EXPECT_EQ(fromXmlA("XML", "", nullptr, "no-such-subst.xml", narrowThird.c_str()), 10);

  // Well-formed XML whose content doesn't make a usable substitution gets the same code, 10, as
  // the missing input file above.
  WriteFile(third, "<subst><simple><data/></simple></subst>");
  EXPECT_EQ(fromXmlW(L"XML", nullptr, nullptr, third.c_str(), second.c_str()), 10);
  DeleteFileW(first.c_str());
  DeleteFileW(second.c_str());
  DeleteFileW(third.c_str());
}

TEST(XmlExportRun, DetectTaskTypeAnswersByTheRootElement) {
  auto detectW = SHEET_EXPORT(tblx_DetectTaskTypeByXMLW);
  struct Case {
    const char* xml;
    // The match is case-sensitive and skips an XML declaration. An unknown root is not an error:
    // the call still returns 0 and gives type 0.
    int type;
  } cases[] = {{"<table/>", 1}, {"<?xml version='1.0'?><subst/>", 2}, {"<Table/>", 0}, {"<other/>", 0}};
  std::wstring path = TempPath(L"sheet_detect.xml");
  for (const Case& c : cases) {
    WriteFile(path, c.xml);
    int type = -1;
    EXPECT_EQ(detectW(path.c_str(), &type), 0) << c.xml;
    EXPECT_EQ(type, c.type) << c.xml;
  }
  WriteFile(path, "<table>");
  int type = -1;
  // The file is malformed too, yet the answer is 8 and not 10, so the null pointer is rejected
  // ahead of the parse result.
  EXPECT_EQ(detectW(path.c_str(), nullptr), 8);
  EXPECT_EQ(detectW(path.c_str(), &type), 10) << "not parseable";
  DeleteFileW(path.c_str());
}

TEST(XmlExportRun, ChartsAreNotTasksForXmlAndTheWorkerSaysSo) {
  auto chartW = SHEET_EXPORT(tblx_ExportChartW);
  auto chartA = SHEET_EXPORT(tblx_ExportChartA);
  auto fillChart = SHEET_EXPORT(tblx_FillChartTemplateW);
  std::wstring path = TempPath(L"sheet_chart.xml");
  // Removes any leftover from an earlier run, which would otherwise defeat the check that nothing
  // was written.
  DeleteFileW(path.c_str());
  tblx::ChartRecordW chart = {0, 0, 0, nullptr, -1, -1, nullptr, 0, nullptr, nullptr};
  EXPECT_EQ(chartW(L"XML", nullptr, &chart, path.c_str()), 5);
  // DEFAULT never takes XML for a chart: Excel draws it where registered,
  // else the office suite's Calc.
  std::wstring excelPath = TempPath(L"sheet_chart_default.xlsx");
  CLSID office;
  // Looks the name up in the registry without starting the suite.
  const bool officeRegistered = SUCCEEDED(CLSIDFromProgID(L"com.sun.star.ServiceManager", &office));
  EXPECT_EQ(chartW(L"DEFAULT", nullptr, nullptr, excelPath.c_str()),
            ExcelRegistered() || officeRegistered ? 0 : 5);
  DeleteFileW(excelPath.c_str());
  std::string narrowPath(path.begin(), path.end());
  EXPECT_EQ(chartA("xml", nullptr, nullptr, narrowPath.c_str()), 5);
  tblx::ChartSubstRecordW substs = {0, nullptr};
  EXPECT_EQ(fillChart(L"XML", L"t.docx", nullptr, &substs, path.c_str()), 5);
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing is written";

  tblx::ChartDataRecordW negative = {-1, 1, nullptr, nullptr, nullptr};
  chart.data = &negative;
  // The same call with null chart data gave 5 above; with a first field of -1 it gives 8, so the
  // record is checked before the application is refused.
  EXPECT_EQ(chartW(L"XML", nullptr, &chart, path.c_str()), 8) << "a broken record fails before the worker";
}

TEST(XmlExportRun, ProgressDialogShowsTheExportersRussianTitle) {
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  SampleTable<wchar_t> table;
  std::wstring path = TempPath(L"sheet_dialog.xml");
  DialogWatch watch;
  {
    // The inner scope removes the hook before the results are compared.
    ScopedDialogWatch hook(watch);
    ASSERT_TRUE(hook.Installed());
    ASSERT_EQ(exportW(L"XML", nullptr, &table.record, path.c_str()), 0);
  }
  EXPECT_EQ(watch.progressCaption, L"\u042D\u043A\u0441\u043F\u043E\u0440\u0442 \u0432 XML");  // "Экспорт в XML"
  EXPECT_EQ(watch.stopButton, L"\u0421\u0442\u043E\u043F");  // "Стоп"
  EXPECT_EQ(watch.barClass, L"msctls_progress32");
  EXPECT_EQ(watch.saveDialogs, 0) << "a path in the options asks for none";
  DeleteFileW(path.c_str());
}

TEST(XmlExportRun, CancelledSaveDialogGivesSevenBeforeAnyWork) {
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  SampleTable<wchar_t> table;
  DialogWatch watch;
  {
    ScopedDialogWatch hook(watch);
    // An empty path makes the export ask for one. The hook cancels that dialog from a timer, so
    // the call returns without a person.
    EXPECT_EQ(exportW(L"XML", nullptr, &table.record, L""), 7);
  }
  EXPECT_EQ(watch.saveDialogs, 1);
  EXPECT_TRUE(watch.progressCaption.empty()) << "no progress dialog after a cancelled save dialog";
  // "Файлы XML (*.xml)" and "Все файлы", from the string table's filter text.
  EXPECT_EQ(watch.saveTypes, L"\u0424\u0430\u0439\u043B\u044B XML (*.xml)|\u0412\u0441\u0435 "
                             L"\u0444\u0430\u0439\u043B\u044B|");
}
