// The Word exporter: its replace-all pieces against a recording range whose
// Find carries the replacements out on a text, and DEFAULT choosing Word
// for text documents where Word is registered.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "recording_dispatch.h"
#include "sheet/exporters/word_exporter.h"
#include "sheet/tasks/app_table.h"

namespace {

using otktest::RecordedCall;
using otktest::RecordingObject;

std::wstring Text(const VARIANT& value) {
  return value.vt == VT_BSTR && value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal))
                                              : std::wstring();
}

// A range over text: Find.Execute with Replace 2 replaces every occurrence
// of FindText by ReplaceWith, as Word does (each replacement is not looked
// at again), and refuses a replacement over 255 characters, as Word does.
struct TextRange {
  otktest::Suite suite;
  RecordingObject* range = suite.New(L"range");
  RecordingObject* find = suite.New(L"find");
  RecordingObject* replacement = suite.New(L"replacement");
  std::wstring text;
  std::vector<std::wstring> replacements;

  TextRange() {
    range->Answer(L"Find", otktest::VObjOf(find));
    find->Answer(L"ClearFormatting", otk::Variant());
    find->Answer(L"Replacement", otktest::VObjOf(replacement));
    replacement->Answer(L"ClearFormatting", otk::Variant());
    find->Handle(L"Execute", [this](const RecordedCall& call, VARIANT* result) {
      const std::wstring what = Text(call.args[0]), with = Text(call.args[9]);
      if (what.empty() || what.size() > 255 || with.size() > 255) return E_INVALIDARG;
      replacements.push_back(with);
      for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
      result->vt = VT_BOOL;
      result->boolVal = VARIANT_TRUE;
      return S_OK;
    });
  }
  otk::DispatchRef Ref() { return otk::DispatchRef::Share(range); }
};

// Values over 250 characters go in pieces of 250 minus the tag's length;
// every occurrence receives the whole value and no tag is left behind. A
// tag too long to leave room goes through a short marker.
TEST(WordExporterText, LongValuesArePutInPiecesAtEveryOccurrence) {
  auto run = [](size_t tagLength, size_t valueLength) {
    std::wstring tag = L"[" + std::wstring(tagLength - 2, L'T') + L"]";
    std::wstring value;
    for (size_t i = 0; i < valueLength; ++i) value += static_cast<wchar_t>(L'a' + i % 26);
    TextRange r;
    r.text = L"A " + tag + L" B " + tag + L" C " + tag + L".";
    tblx::WordExporter::ReplaceText(r.Ref(), tag, value);
    EXPECT_EQ(r.text, L"A " + value + L" B " + value + L" C " + value + L".") << tagLength << "/" << valueLength;
    std::vector<size_t> sizes;
    for (const std::wstring& piece : r.replacements) sizes.push_back(piece.size());
    return sizes;
  };
  EXPECT_EQ(run(10, 250), (std::vector<size_t>{250}));
  EXPECT_EQ(run(10, 251), (std::vector<size_t>{250, 11}));
  EXPECT_EQ(run(10, 480), (std::vector<size_t>{250, 240}));
  EXPECT_EQ(run(10, 0), (std::vector<size_t>{0}));
  EXPECT_EQ(run(250, 300), (std::vector<size_t>{3, 250, 53}));
  EXPECT_EQ(run(255, 100), (std::vector<size_t>{100}));
}

TEST(WordExporterText, ReplaceAllSendsWordsArgumentTypes) {
  TextRange r;
  r.text = L"x";
  tblx::WordExporter::ReplaceAll(r.Ref(), L"x", L"y");
  ASSERT_EQ(r.find->calls.size(), 3u);
  EXPECT_EQ(otktest::DescribeCall(r.find->calls[2]),
            L"Execute(BSTR:x, I2:-1, I2:0, I2:0, I2:0, I2:0, I2:-1, I4:0, I2:0, BSTR:y, I4:2)");
  EXPECT_EQ(r.text, L"y");
  r.find->ClearLog();
  EXPECT_TRUE(tblx::WordExporter::FindTag(r.Ref(), L"y"));
  EXPECT_EQ(otktest::DescribeCall(r.find->calls.back()).rfind(L"Execute(BSTR:y, I2:-1, I2:0, I2:0, I2:0, I2:0, "
                                                               L"I2:-1, I4:1, I2:0, ",
                                                               0),
            0u);
}

// DEFAULT with the registration probe: Word first for text documents where
// it is registered, unless the template's extension is not Word's (-1: no
// application fits).
const wchar_t* g_registered[4] = {};
bool Probe(const wchar_t* progId) {
  for (const wchar_t* known : g_registered)
    if (known && std::wstring(known) == progId) return true;
  return false;
}

TEST(WordExporterDefault, DefaultPicksWordForTextDocumentsWhereRegistered) {
  struct Case {
    bool word, office;
    uint32_t mask;
    const wchar_t* path;
    int app;
  } cases[] = {
      {true, true, tblx::kTextDocumentApp, L"", tblx::kAppWord},
      {true, true, tblx::kTextDocumentApp, L"report.DOCX", tblx::kAppWord},
      {true, true, tblx::kTextDocumentApp, L"report.odt", tblx::kAppWriter},
      {false, true, tblx::kTextDocumentApp, L"report.docx", tblx::kAppWriter},
      {true, false, tblx::kTextDocumentApp, L"report.odt", -1},
      {true, true, tblx::kSpreadsheetApp, L"", tblx::kAppCalc},
  };
  for (const Case& c : cases) {
    g_registered[0] = c.word ? L"Word.Application" : nullptr;
    g_registered[1] = c.office ? L"com.sun.star.ServiceManager" : nullptr;
    tblx::SetProgIdProbe(Probe);
    const tblx::AppRow* chosen = nullptr;
    try {
      chosen = &tblx::SelectDefaultApp(c.mask, c.path);
    } catch (...) {
    }
    tblx::SetProgIdProbe(nullptr);
    EXPECT_EQ(chosen ? chosen->id : -1, c.app) << c.word << c.office << " " << c.mask;
  }
}

}  // namespace
