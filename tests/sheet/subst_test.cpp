// The substitution set: loading lvmain's SubstRecord (both forms), the
// table substitution's cell rules, and the substitution XML ("subst") with
// its reading failures.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sheet/spreadsheet/export_error.h"
#include "sample_subst.h"
#include "sheet/tasks/subst.h"

namespace {

// Turns a set into text so that two sets can be compared by one string. The declaration is left
// out and each level is indented by one tab, so the expected texts below start directly with the
// subst element.
std::string XmlOf(const tblx::ISubstSet& set) {
  pugi::xml_document doc;
  set.WriteXml(doc);
  std::ostringstream out;
  doc.save(out, "\t", pugi::format_default | pugi::format_no_declaration);
  return out.str();
}

// Parses the text into a document that is destroyed on return, so the set must own everything it
// keeps from LoadXml. The parse check is an EXPECT because the ASSERT macros need a function
// returning void. After a parse error the load therefore still runs, and the text is printed with
// the failure.
std::unique_ptr<tblx::ISubstSet> SetFromXml(const char* xml) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(xml)) << xml;
  auto set = tblx::NewSubstSet();
  set->LoadXml(doc);
  return set;
}

}  // namespace

TEST(SubstSet, RecordLoadsSimpleAndTableSubstitutions) {
  SampleSubst<wchar_t> sample;
  auto set = tblx::NewSubstSet();
  set->LoadRecordW(&sample.record);

  ASSERT_EQ(set->SimpleCount(), 2);
  EXPECT_EQ(set->Simple(0)->TagText(), L"@date");
  EXPECT_EQ(set->Simple(0)->Value(), L"01.02.2024");
  EXPECT_EQ(set->Simple(0)->Hint(), 5);
  EXPECT_EQ(set->Simple(1)->TagExtension(), tblx::TagExtensionKind::Pos);
  EXPECT_EQ(set->Simple(1)->TagPos(), 2);
  EXPECT_EQ(set->Simple(1)->Hint(), 9);
  // An index equal to the count and a negative index both give a null pointer instead of an
  // exception, so callers may probe past the end.
  EXPECT_EQ(set->Simple(2), nullptr);
  EXPECT_EQ(set->Simple(-1), nullptr);

  ASSERT_EQ(set->TableCount(), 1);
  tblx::ITableSubst* table = set->Table(0);
  EXPECT_EQ(table->TagName(), L"Sheet1");
  EXPECT_EQ(table->TagText(), L"^row");
  EXPECT_EQ(table->ColumnCount(), 2);
  EXPECT_EQ(*table->ColumnName(0), L"B");
  EXPECT_EQ(table->ColumnName(2), nullptr);
  // Row 1 holds no cell but must keep its place, otherwise the cells of row 2 would move up to
  // index 1.
  EXPECT_EQ(table->RowCount(), 3) << "the empty row between stays";
  ASSERT_NE(table->Cell(0, L"A"), nullptr);
  EXPECT_EQ(table->Cell(0, L"A")->value, L"x");
  EXPECT_EQ(table->Cell(0, L"A")->hint, 2);
  EXPECT_EQ(table->Cell(0, L"B"), nullptr);
  EXPECT_EQ(table->Cell(1, L"A"), nullptr);
  EXPECT_EQ(table->Cell(2, L"B")->value, L"first");
  EXPECT_EQ(table->Cell(2, L"B")->hint, 1);
  EXPECT_EQ(table->Cell(2, L"A")->value, L"") << "a null value text";
  EXPECT_EQ(table->Cell(-1, L"A"), nullptr);
  EXPECT_EQ(table->Cell(3, L"A"), nullptr);
  // The expected total is 8: two simple entries plus 6 for the table, which matches its two
  // columns times its three rows.
  EXPECT_EQ(tblx::SubstSetStepCount(*set), 2 + 2 * 3);
}

TEST(SubstSet, BothRecordFormsAndTrailingRowsWithoutCells) {
  SampleSubst<char> narrow;
  SampleSubst<wchar_t> wide;
  auto a = tblx::NewSubstSet();
  auto w = tblx::NewSubstSet();
  a->LoadRecordA(&narrow.record);
  w->LoadRecordW(&wide.record);
  // Comparing the written XML covers all content that reaches the file in one check, without going
  // through the getters one by one.
  EXPECT_EQ(XmlOf(*a), XmlOf(*w));

  std::string cyrillic = "\xD1\xF3\xEC\xEC\xE0";  // "Сумма" in code page 1251
  // The record keeps only a raw pointer, so the string has to stay alive until LoadRecordA has
  // run. The bytes D1 F3 EC EC E0 must become U+0421 U+0443 U+043C U+043C U+0430.
  narrow.simples[0].value = cyrillic.c_str();
  narrow.table.rowCount = 2;  // only row 0 holds a usable cell now
  auto converted = tblx::NewSubstSet();
  converted->LoadRecordA(&narrow.record);
  EXPECT_EQ(converted->Simple(0)->Value(), L"\u0421\u0443\u043C\u043C\u0430");
  // Two rows are offered, but row 1 has no usable cell and nothing follows it, so it is cut off
  // and one row remains. With all three rows the same empty row is kept, because row 2 still has
  // cells.
  EXPECT_EQ(converted->Table(0)->RowCount(), 1);

  tblx::SubstRecordW empty = {};
  auto none = tblx::NewSubstSet();
  none->LoadRecordW(&empty);
  // Loading a null record on top of an empty one is accepted and leaves the set empty.
  none->LoadRecordW(nullptr);
  EXPECT_EQ(tblx::SubstSetStepCount(*none), 0);
  // Both list elements are written even when they have no entries.
  EXPECT_EQ(XmlOf(*none), "<subst>\n\t<simple />\n\t<tables />\n</subst>\n");
}

TEST(SubstSet, XmlWritesCellsInColumnNameOrderAndReadsBackTheSame) {
  SampleSubst<wchar_t> sample;
  auto set = tblx::NewSubstSet();
  set->LoadRecordW(&sample.record);
  std::string xml = XmlOf(*set);
  // The columns keep the record's order, B before A, while the cells inside a row are sorted by
  // column name, A before B. The hints become words: 1 is text, 2 is int and 5 is date, while the
  // 9 of the second simple entry has no word of its own and is written as none.
  EXPECT_EQ(xml,
            "<subst>\n"
            "\t<simple>\n"
            "\t\t<data tag=\"@date\" typehint=\"date\">01.02.2024</data>\n"
            "\t\t<data tag=\"@sum\" extension=\"pos\" pos=\"2\" typehint=\"none\">12,5</data>\n"
            "\t</simple>\n"
            "\t<tables>\n"
            "\t\t<table tag=\"^row\" extension=\"name\" name=\"Sheet1\">\n"
            "\t\t\t<columns>\n"
            "\t\t\t\t<column name=\"B\" />\n"
            "\t\t\t\t<column name=\"A\" />\n"
            "\t\t\t</columns>\n"
            "\t\t\t<rows>\n"
            "\t\t\t\t<row>\n"
            "\t\t\t\t\t<cell column=\"A\" typehint=\"int\">x</cell>\n"
            "\t\t\t\t</row>\n"
            "\t\t\t\t<row />\n"
            "\t\t\t\t<row>\n"
            "\t\t\t\t\t<cell column=\"A\"></cell>\n"
            "\t\t\t\t\t<cell column=\"B\" typehint=\"text\">first</cell>\n"
            "\t\t\t\t</row>\n"
            "\t\t\t</rows>\n"
            "\t\t</table>\n"
            "\t</tables>\n"
            "</subst>\n");
  // Hint 9 goes out as "none" and returns as 0, so the first round trip loses it. The final
  // comparison therefore starts from the reread set, whose content has to survive another trip
  // unchanged.
  auto reread = SetFromXml(xml.c_str());
  EXPECT_EQ(reread->Simple(1)->Hint(), 0) << "a hint outside the words comes back as none";
  EXPECT_EQ(reread->Table(0)->RowCount(), 3);
  EXPECT_EQ(reread->Table(0)->Cell(2, L"B")->value, L"first");
  // Apart from that hint the content is the same.
  EXPECT_EQ(XmlOf(*SetFromXml(XmlOf(*reread).c_str())), XmlOf(*reread));
}

TEST(SubstSet, XmlReadingRules) {
  // One document gathers the tolerated oddities: unknown children, repeated lists, a CDATA value,
  // a miscased hint word, a cell for an undeclared column and the same cell given twice.
  auto set = SetFromXml(
      "<subst>"
      "<simple><data tag='a'/><data tag='b' typehint='Date'><![CDATA[<raw>]]></data>"
      "<data tag='c' typehint='none'><b/>text</data><other tag='x'/></simple>"
      "<simple><data tag='ignored'/></simple>"
      "<tables><table tag='^t'><columns><column name='X'/><note/></columns>"
      "<rows><row/><row><cell column='Y' typehint='float'>1.5</cell><cell column='Y'>2</cell></row><row/></rows>"
      "<rows><row/></rows></table></tables>"
      "</subst>");
  ASSERT_EQ(set->SimpleCount(), 3) << "other children and a second \"simple\" are passed over";
  EXPECT_EQ(set->Simple(0)->Value(), L"");
  EXPECT_EQ(set->Simple(1)->Value(), L"<raw>");
  EXPECT_EQ(set->Simple(1)->Hint(), 0) << "words are compared exactly";
  EXPECT_EQ(set->Simple(2)->Value(), L"text") << "an element child in front of the text is passed over";
  tblx::ITableSubst* table = set->Table(0);
  EXPECT_EQ(table->ColumnCount(), 1);
  // Only the first "rows" element counts, and it has three rows. The empty last row stays here,
  // unlike an empty last row loaded from a record.
  EXPECT_EQ(table->RowCount(), 3);
  ASSERT_NE(table->Cell(1, L"Y"), nullptr) << "a column not among the columns is kept";
  // Column Y occurs twice in this row and the first cell wins with its value and its hint, so 1.5
  // is expected and not 2.
  EXPECT_EQ(table->Cell(1, L"Y")->value, L"1.5");
  EXPECT_EQ(table->Cell(1, L"Y")->hint, 3);

  // The root element alone is a valid, empty substitution; both lists may be absent.
  EXPECT_EQ(SetFromXml("<subst/>")->SimpleCount(), 0);
}

TEST(SubstSet, BrokenSubstitutionFilesFailWithCodeTen) {
  // Each text breaks one rule, and the message tells which kind: a missing node, a missing
  // attribute, a bad integer or an unknown extension word.
  struct Case {
    const char* xml;
    const char* message;
  } cases[] = {
      {"<table/>", "required XML node not found"},
      {"<subst><simple><data/></simple></subst>", "required XML attribute not found"},
      {"<subst><tables><table/></tables></subst>", "required XML attribute not found"},
      {"<subst><tables><table tag='t'><columns><column/></columns></table></tables></subst>",
       "required XML attribute not found"},
      {"<subst><tables><table tag='t'><rows><row><cell/></row></rows></table></tables></subst>",
       "required XML attribute not found"},
      {"<subst><simple><data tag='t' extension='pos' pos='x'/></simple></subst>", "required integer XML attribute"},
      {"<subst><simple><data tag='t' extension='sheet'/></simple></subst>", "unknown tag extension"},
  };
  // Every case gets its own document and set, so whatever a failed load has already stored cannot
  // influence the next case.
  for (const Case& c : cases) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(c.xml));
    auto set = tblx::NewSubstSet();
    try {
      set->LoadXml(doc);
      // Reached only when LoadXml returns normally. An exception of another type passes the
      // handler below and is reported by the test framework.
      ADD_FAILURE() << "no failure for " << c.xml;
    } catch (const tblx::export_error& e) {
      EXPECT_EQ(e.code, 10) << c.xml;
      EXPECT_STREQ(e.what(), c.message) << c.xml;
    }
  }
}
