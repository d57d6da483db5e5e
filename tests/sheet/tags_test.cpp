// Template tags: the record form with its prefix rules, the XML attribute
// form with its failures, and the round trip between them.
#include <gtest/gtest.h>

#include <sstream>

#include "sheet/spreadsheet/export_error.h"
#include "sheet/tasks/tags.h"

using tblx::TagExtensionKind;

// The text is split at the first colon, and only when both sides have characters. A left side made
// of # and an integer gives a position; anything else is a name. So "#3:Total" is position 3,
// while "#x:Total" keeps the # as part of its name. The rest may contain colons: "a:b:c" gives the
// name a and the text "b:c". Blanks inside the number are ignored, so "#1 000" is 1000.
TEST(TemplateTags, RecordFormSplitsOffAPositionOrAName) {
  struct Case {
    const wchar_t* text;
    TagExtensionKind kind;
    const wchar_t* tagText;
    int pos;
    const wchar_t* name;
  } cases[] = {
      {L"Total", TagExtensionKind::None, L"Total", 0, L""},
      {L"Sheet2:Total", TagExtensionKind::Name, L"Total", 0, L"Sheet2"},
      {L"#3:Total", TagExtensionKind::Pos, L"Total", 3, L""},
      {L"#1 000:Total", TagExtensionKind::Pos, L"Total", 1000, L""},
      {L"#-2:Total", TagExtensionKind::Pos, L"Total", -2, L""},
      {L"#x:Total", TagExtensionKind::Name, L"Total", 0, L"#x"},
      {L"#:Total", TagExtensionKind::Name, L"Total", 0, L"#"},
      {L":Total", TagExtensionKind::None, L":Total", 0, L""},
      {L"Total:", TagExtensionKind::None, L"Total:", 0, L""},
      {L"a:b:c", TagExtensionKind::Name, L"b:c", 0, L"a"},
      {L"", TagExtensionKind::None, L"", 0, L""},
      {nullptr, TagExtensionKind::None, L"", 0, L""},
  };
  for (const Case& c : cases) {
    auto tag = tblx::TagFromTextW(c.text);
    SCOPED_TRACE(c.text ? c.text : L"(null)");
    EXPECT_EQ(tag->Extension(), c.kind);
    EXPECT_EQ(tag->Text(), c.tagText);
    EXPECT_EQ(tag->Pos(), c.pos);
    EXPECT_EQ(tag->Name(), c.name);
  }
  // The split must work the same on the converted text: the part before the colon becomes the
  // name, and the @ stays in the tag text.
  auto ansi = tblx::TagFromTextA("\xCB\xE8\xF1\xF2:@\xE8\xF2\xEE\xE3");  // "Лист:@итог" in code page 1251
  EXPECT_EQ(ansi->Name(), L"\u041B\u0438\u0441\u0442");
  EXPECT_EQ(ansi->Text(), L"@\u0438\u0442\u043E\u0433");
}

// What is written depends on the kind and not on the value, so position 0 still gets its
// attributes, and a tag without extension writes only its text.
TEST(TemplateTags, XmlAttributesWriteAndReadBackTheSameTag) {
  std::unique_ptr<tblx::IExtTag> tags[] = {tblx::TagFromTextW(L"n:t"), tblx::TagFromTextW(L"#0:t"),
                                          tblx::TagFromTextW(L"^row")};
  const char* written[] = {"<data tag=\"t\" extension=\"name\" name=\"n\"/>",
                           "<data tag=\"t\" extension=\"pos\" pos=\"0\"/>", "<data tag=\"^row\"/>"};
  for (int i = 0; i < 3; ++i) {
    pugi::xml_document doc;
    pugi::xml_node data = doc.append_child("data");
    tblx::WriteTagXml(*tags[i], data);
    std::ostringstream out;
    // The raw format adds no line breaks or indentation, so the output can be compared character
    // by character.
    data.print(out, "", pugi::format_raw);
    EXPECT_EQ(out.str(), written[i]);
    auto back = tblx::ReadTagXml(data);
    EXPECT_EQ(back->Extension(), tags[i]->Extension()) << written[i];
    EXPECT_EQ(back->Text(), tags[i]->Text());
    EXPECT_EQ(back->Pos(), tags[i]->Pos());
    EXPECT_EQ(back->Name(), tags[i]->Name());
  }
}

// Extension words are compared exactly, so "Pos" is refused. An empty extension attribute is an
// error as well, although leaving the attribute out is valid and means no extension. The position
// must be a pure integer: the blank after 12 is enough to fail.
TEST(TemplateTags, BrokenXmlTagsFailWithCodeTen) {
  struct Case {
    const char* xml;
    const char* message;
  } cases[] = {
      {"<data/>", "required XML attribute not found"},
      {"<data tag='t' extension='Pos' pos='1'/>", "unknown tag extension"},
      {"<data tag='t' extension=''/>", "unknown tag extension"},
      {"<data tag='t' extension='pos' pos='12 '/>", "required integer XML attribute"},
      {"<data tag='t' extension='pos'/>", "required XML attribute not found"},
      {"<data tag='t' extension='name'/>", "required XML attribute not found"},
  };
  for (const Case& c : cases) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(c.xml));
    try {
      tblx::ReadTagXml(doc.first_child());
      // ReadTagXml must throw before this line; a tag returned for broken input counts as a
      // failure.
      ADD_FAILURE() << "no failure for " << c.xml;
    } catch (const tblx::export_error& e) {
      EXPECT_EQ(e.code, 10) << c.xml;
      EXPECT_STREQ(e.what(), c.message) << c.xml;
    }
  }
}
