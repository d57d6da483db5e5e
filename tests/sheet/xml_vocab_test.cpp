// Value words, element shapes and typed readers of task XML.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>

#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/xml_vocab.h"

namespace {

pugi::xml_node Parse(pugi::xml_document& doc, const char* text) {
  EXPECT_TRUE(doc.load_string(text));
  return doc.first_child();
}

// The message of the code-10 failure of body, or "" when it succeeds.
std::string FailureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const tblx::export_error& e) {
    EXPECT_EQ(e.code, 10);
    return e.what();
  }
  return "";
}

}  // namespace

TEST(XmlVocabulary, WordsBothWays) {
  EXPECT_EQ(tblx::LineStyleWord(0), L"none");
  EXPECT_EQ(tblx::LineStyleWord(2), L"dash");
  EXPECT_EQ(tblx::LineStyleFromWord(L"none"), 0);
  EXPECT_EQ(tblx::HorzAlignmentWord(-1), L"");
  EXPECT_EQ(tblx::HorzAlignmentFromWord(L"Center"), 1);  // case-sensitive, unknown reads as left
  EXPECT_EQ(tblx::VertAlignmentFromWord(L"bottom"), 3);
  EXPECT_EQ(tblx::TypeHintWord(0), L"none");
  EXPECT_EQ(tblx::TypeHintFromWord(L"timestamp"), 7);
  EXPECT_EQ(tblx::ShapeTypeFromWord(L"arrow"), 0);
  EXPECT_EQ(tblx::HeightModeWord(5), L"");
  EXPECT_EQ(tblx::HeightModeFromWord(L"absolute"), 2);
  EXPECT_EQ(tblx::DoubleText(0.1), L"0.10000000000000001");
  EXPECT_EQ(tblx::DoubleText(-2.5), L"-2.5");
}

TEST(XmlVocabulary, ReadersCheckPresenceThenConversion) {
  pugi::xml_document doc;
  pugi::xml_node n = Parse(doc,
                           "<n i=' 12' j='12 ' k='2147483648' d='1.5' e='' b='True' t='true'>"
                           "<c R='300' G='1' B='2'/><half R='1'/><num>7</num><bad>x</bad><empty/>"
                           "<line style='dot' width='2'/></n>");
  EXPECT_EQ(tblx::XmlRequiredIntAttr(n, "i"), 12);
  EXPECT_EQ(FailureOf([&] { tblx::XmlRequiredIntAttr(n, "j"); }), "required integer XML attribute");
  EXPECT_EQ(FailureOf([&] { tblx::XmlRequiredIntAttr(n, "k"); }), "required integer XML attribute");
  EXPECT_EQ(FailureOf([&] { tblx::XmlRequiredIntAttr(n, "e"); }), "required integer XML attribute");
  EXPECT_EQ(FailureOf([&] { tblx::XmlRequiredIntAttr(n, "zz"); }), "required XML attribute not found");
  EXPECT_DOUBLE_EQ(tblx::XmlRequiredDoubleAttr(n, "d"), 1.5);
  EXPECT_EQ(FailureOf([&] { tblx::XmlRequiredDoubleAttr(n, "e"); }), "required double XML attribute");
  EXPECT_EQ(FailureOf([&] { tblx::XmlRequiredBoolAttr(n, "b"); }), "required XML bool value");
  EXPECT_TRUE(tblx::XmlRequiredBoolAttr(n, "t"));
  EXPECT_EQ(tblx::XmlReadColor(n, "c"), 0x0002012Cu);  // R 300 keeps its low 8 bits
  EXPECT_EQ(FailureOf([&] { tblx::XmlReadColor(n, "half"); }), "required XML attribute not found");
  EXPECT_EQ(FailureOf([&] { tblx::XmlReadColor(n, "missing"); }), "required XML attribute not found");
  EXPECT_EQ(tblx::XmlRequiredIntText(n, "num"), 7);
  EXPECT_EQ(FailureOf([&] { tblx::XmlRequiredIntText(n, "bad"); }), "required integer XML cdata");
  EXPECT_EQ(FailureOf([&] { tblx::XmlRequiredIntText(n, "none"); }), "required XML node not found");
  EXPECT_EQ(tblx::XmlRequiredNodeText(n, "empty"), L"");
  int style = 0, width = 0;
  tblx::XmlReadLine(n, style, width);
  EXPECT_EQ(style, 3);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(FailureOf([&] { tblx::XmlReadLocation(n); }), "required XML node not found");
}

TEST(XmlVocabulary, WrittenElementsReadBack) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("root");
  tblx::XmlWriteLocation(root, tblx::ShapeRect{-3, 4, 50, 60});
  tblx::XmlWriteColor(root, "back_color", 0x00123456);
  tblx::XmlAppendTextElement(root, "text", L"\u0422\u0435\u043A\u0441\u0442 <&>");
  tblx::XmlWriteHorzAlignment(root, 3);
  tblx::ShapeRect rect = tblx::XmlReadLocation(root);
  EXPECT_EQ(rect.left, -3);
  EXPECT_EQ(rect.top, 4);
  EXPECT_EQ(rect.width, 50);
  EXPECT_EQ(rect.height, 60);
  EXPECT_EQ(tblx::XmlReadColor(root, "back_color"), 0x00123456u);
  EXPECT_EQ(tblx::XmlRequiredNodeText(root, "text"), L"\u0422\u0435\u043A\u0441\u0442 <&>");
  EXPECT_EQ(tblx::XmlReadHorzAlignment(root), 3);
  tblx::XmlWriteLine(pugi::xml_node(), 1, 1);  // a missing parent writes nothing
}

// The writers put numbers and words into the document as ASCII and texts as
// UTF-8, whatever path each takes there.
TEST(XmlVocabulary, WritersPutTheExactCharactersIntoTheDocument) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("r");
  tblx::XmlAppendAttrInt(root, "min", std::numeric_limits<long long>::min());
  tblx::XmlAppendAttrInt(root, "zero", 0);
  tblx::XmlAppendAttrDouble(root, "tenth", 0.1);
  tblx::XmlAppendAttrDouble(root, "whole", 18.0);
  tblx::XmlAppendAttrBool(root, "no", false);
  tblx::XmlWriteHeightMode(root, 2);
  tblx::XmlAppendIntElement(root, "angle", -90);
  tblx::XmlWriteTypeHint(root, 0);
  tblx::XmlWriteTypeHint(root, 7);
  tblx::XmlWriteVertAlignment(root, 9);
  tblx::XmlWriteLine(root, 2, 1);
  tblx::XmlAppendTextElement(root, "ascii", L"Row 12.25");
  tblx::XmlAppendTextElement(root, "mixed", L"A\u0416\U0001F600z");
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw);
  EXPECT_EQ(out.str(),
            "<?xml version=\"1.0\"?><r min=\"-9223372036854775808\" zero=\"0\" tenth=\"0.10000000000000001\" "
            "whole=\"18\" no=\"false\" height_mode=\"absolute\"><angle>-90</angle><typehint>none</typehint>"
            "<typehint>timestamp</typehint><vert_alignment></vert_alignment><line style=\"dash\" width=\"1\"/>"
            "<ascii>Row 12.25</ascii><mixed>A\xD0\x96\xF0\x9F\x98\x80z</mixed></r>");
}
