// A colour as the attributes R, G and B: written and read back, every
// component required and bounded, and the reader over mutated elements.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "blanks/model/blank_xml_cursor.h"
#include "tests/blanks/pugi_cursor.h"

namespace {

// Checks the conversion between a colour number and its three decimal attributes, using a cursor
// over a small XML document. One test writes a colour and reads it back, one reads a table of good
// and bad elements, and one reads randomly damaged elements. The reading tests fill the output
// beforehand to see that a failed read leaves it alone.
TEST(ColorAttributes, WrittenColourReadsBack) {
  PugiCursor out("<color/>");
  ASSERT_TRUE(WriteColorAttributes(out, 0x00C08040));
  // R is the lowest byte: 0x40 is 64, 0x80 is 128 and 0xC0 is 192.
  EXPECT_EQ(out.Xml(), "<color R=\"64\" G=\"128\" B=\"192\"/>");
  PugiCursor in(out.Xml().c_str());
  uint32_t colour = 0;
  ASSERT_TRUE(ReadColorAttributes(in, colour));
  EXPECT_EQ(colour, 0x00C08040u);
}

TEST(ColorAttributes, OneBadComponentFailsTheWholeColour) {
  const struct {
    const char* Xml;
    bool Read;
    uint32_t Colour;
  } cases[] = {
      {"<c R=\"0\" G=\"0\" B=\"0\"/>", true, 0},
      {"<c R=\"255\" G=\"255\" B=\"255\"/>", true, 0xFFFFFF},
      {"<c R=\" 7 \" G=\"+8\" B=\"9\"/>", true, 0x090807},
      {"<c R=\"256\" G=\"1\" B=\"1\"/>", false, 0},
      {"<c R=\"1\" G=\"-1\" B=\"1\"/>", false, 0},
      {"<c R=\"1\" G=\"1\"/>", false, 0},
      {"<c R=\"1\" G=\"1\" B=\"x\"/>", false, 0},
      {"<c R=\"99999999999\" G=\"1\" B=\"1\"/>", false, 0},
      {"<c R=\"1.5\" G=\"1\" B=\"1\"/>", false, 0},
      {"<c R=\"\" G=\"1\" B=\"1\"/>", false, 0},
  };
  for (const auto& c : cases) {
    PugiCursor in(c.Xml);
    // A value none of the good cases yields, so both a missing write and a partial one show.
    uint32_t colour = 0xABCDEF;
    EXPECT_EQ(ReadColorAttributes(in, colour), c.Read) << c.Xml;
    EXPECT_EQ(colour, c.Read ? c.Colour : 0xABCDEFu) << c.Xml;  // a failed read leaves it
  }
}

TEST(ColorAttributes, MutatedElementsNeverGiveAnOutOfRangeColour) {
  std::mt19937 random(2162);
  const std::string valid = "<c R=\"12\" G=\"200\" B=\"255\"/>";
  const char alphabet[] = "0123456789-+ .xRGB=\"<>/\xC0\xFF";
  for (int round = 0; round < 2000; ++round) {
    std::string xml = valid;
    const int edits = 1 + int(random() % 6);
    for (int i = 0; i < edits; ++i) {
      // The position may equal the length, which only the insertion can use; the other two edits
      // then do nothing.
      const size_t at = random() % (xml.size() + 1);
      switch (random() % 3) {
        case 0: xml.insert(at, 1, alphabet[random() % (sizeof alphabet - 1)]); break;
        case 1:
          if (at < xml.size()) xml.erase(at, 1);
          break;
        default:
          if (at < xml.size()) xml[at] = alphabet[random() % (sizeof alphabet - 1)];
      }
    }
    PugiCursor in(xml.c_str());
    if (in.path.back().empty()) continue;  // not a document any more
    // Has a bit above the three colour bytes, so it cannot be mistaken for a colour that was read.
    uint32_t colour = 0x01000000;
    if (ReadColorAttributes(in, colour))
      EXPECT_EQ(colour & 0xFF000000u, 0u) << xml;
    else
      EXPECT_EQ(colour, 0x01000000u) << xml;
  }
}

}  // namespace
