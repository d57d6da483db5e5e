// The shared vocabulary of task XML: value words for enumerations, colours
// as "R"/"G"/"B" attributes, line, point and location elements, and the
// typed readers that fail with export_error 10 and one fixed message.
// The XML library works in UTF-8; texts cross into UTF-16 here.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>

namespace tblx {

// A rectangle in pixels: the location of frame, text and image shapes.
struct ShapeRect {
  int32_t left, top, width, height;
};

// Value words (exact, case-sensitive); see each reader for unknown words.
std::wstring LineStyleWord(int style);         // "none" for other numbers
std::wstring HorzAlignmentWord(int alignment);  // empty for other numbers
std::wstring VertAlignmentWord(int alignment);
std::wstring TypeHintWord(int hint);            // "none" for other numbers
std::wstring ShapeTypeWord(int type);           // empty for other numbers
std::wstring HeightModeWord(int mode);          // empty for other numbers
int LineStyleFromWord(const std::wstring& word);      // other words 0
int HorzAlignmentFromWord(const std::wstring& word);  // other words 1
int VertAlignmentFromWord(const std::wstring& word);  // other words 1
int TypeHintFromWord(const std::wstring& word);       // other words 0
int ShapeTypeFromWord(const std::wstring& word);      // other words 0
int HeightModeFromWord(const std::wstring& word);     // other words 0

// Number texts as the task files carry them: decimal integers and "%.17g"
// doubles, independent of the process locale.
std::wstring IntText(long long value);
std::wstring DoubleText(double value);
std::wstring BoolText(bool value);

// Writers; a null parent writes nothing.
pugi::xml_node XmlAppendTextElement(pugi::xml_node parent, const char* name, const std::wstring& text);
pugi::xml_node XmlAppendIntElement(pugi::xml_node parent, const char* name, int value);
void XmlAppendAttrText(pugi::xml_node parent, const char* name, const std::wstring& text);
void XmlAppendAttrInt(pugi::xml_node parent, const char* name, long long value);
void XmlAppendAttrDouble(pugi::xml_node parent, const char* name, double value);
void XmlAppendAttrBool(pugi::xml_node parent, const char* name, bool value);
void XmlWriteLine(pugi::xml_node parent, int style, int width);
void XmlWriteColor(pugi::xml_node parent, const char* name, uint32_t color);
void XmlWriteHorzAlignment(pugi::xml_node parent, int value);
void XmlWriteVertAlignment(pugi::xml_node parent, int value);
void XmlWriteTypeHint(pugi::xml_node parent, int value);
void XmlWriteHeightMode(pugi::xml_node parent, int mode);  // the "height_mode" attribute
void XmlWritePoint(pugi::xml_node parent, const char* name, int x, int y);
void XmlWriteLocation(pugi::xml_node parent, const ShapeRect& rect);

// Text of an element: its first PCDATA or CDATA child, empty without one.
std::wstring XmlElementText(pugi::xml_node node);

// Typed readers; every failure is export_error 10.
void XmlRequireNode(pugi::xml_node node);            // "required XML node not found"
void XmlRequireAttr(pugi::xml_attribute attribute);  // "required XML attribute not found"
bool XmlParseBool(const std::wstring& text);         // "required XML bool value"
std::wstring XmlRequiredStringAttr(pugi::xml_node node, const char* name);
int XmlRequiredIntAttr(pugi::xml_node node, const char* name);
// An index that sizes a list: at or above limit it is "XML index out of range".
int XmlRequiredIndexAttr(pugi::xml_node node, const char* name, int limit);
double XmlRequiredDoubleAttr(pugi::xml_node node, const char* name);
bool XmlRequiredBoolAttr(pugi::xml_node node, const char* name);
std::wstring XmlRequiredNodeText(pugi::xml_node node, const char* name);
int XmlRequiredIntText(pugi::xml_node node, const char* name);
void XmlReadLine(pugi::xml_node node, int& style, int& width);
uint32_t XmlReadColor(pugi::xml_node node, const char* name);
int XmlReadHorzAlignment(pugi::xml_node node);
int XmlReadVertAlignment(pugi::xml_node node);
int XmlReadTypeHint(pugi::xml_node node);
void XmlReadPoint(pugi::xml_node node, const char* name, int& x, int& y);
ShapeRect XmlReadLocation(pugi::xml_node node);

}  // namespace tblx
