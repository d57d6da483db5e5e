// Whole export calls to the "XML" application through the real exports: the
// worker writes the task file while this thread runs the progress dialog.
#include <windows.h>

#include <fstream>
#include <sstream>

#include "sample_table.h"
#include "sheet/tasks/table.h"
#include "sheet_library.h"

namespace {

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

std::string ExpectedXml(const tblx::TableRecordW& record) {
  auto table = tblx::MakeTable();
  table->LoadRecordW(&record);
  pugi::xml_document doc;
  table->WriteXml(doc);
  std::ostringstream out;
  doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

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
  EXPECT_EQ(written.rfind("<?xml version=\"1.0\"?>\n<table>", 0), 0u);

  int type = -1;
  EXPECT_EQ(detect(first.c_str(), &type), 0);
  EXPECT_EQ(type, 1);

  ASSERT_EQ(fromXml(L"xml", nullptr, first.c_str(), (second + L">CLOSE").c_str()), 0);
  std::string again = ReadFile(second);
  ASSERT_FALSE(again.empty());
  auto reread = tblx::MakeTable();
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(again.c_str()));
  reread->LoadXml(doc);
  EXPECT_EQ(reread->Title(), L"Sales");
  EXPECT_EQ(reread->ShapeCount(), 4);

  std::string narrowPath(third.begin(), third.end());
  ASSERT_EQ(exportA("XML", nullptr, &narrow.record, narrowPath.c_str()), 0);
  EXPECT_EQ(ReadFile(third), written) << "both record forms write the same file";

  DeleteFileW(first.c_str());
  DeleteFileW(second.c_str());
  DeleteFileW(third.c_str());
}

TEST(XmlExportRun, UnwritableFileAndNullRecord) {
  auto exportW = SHEET_EXPORT(tblx_ExportTableW);
  EXPECT_EQ(exportW(L"XML", nullptr, nullptr, L"Z:\\no\\such\\folder\\t.xml"), 8);
  std::wstring path = TempPath(L"sheet_run_empty.xml");
  EXPECT_EQ(exportW(L"XML", nullptr, nullptr, path.c_str()), 0) << "a null record exports an empty table";
  EXPECT_NE(ReadFile(path).find("<title>"), std::string::npos) << ReadFile(path);
  DeleteFileW(path.c_str());
}
