// Template tags: where a template fill puts a value or a block of rows. A
// tag is the literal text an exporter searches for, optionally narrowed by a
// position (sheet number) or a name (sheet name). Records write the extension
// as a prefix ("#3:Total", "Sheet2:Total"); substitution XML as attributes.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace tblx {

enum class TagExtensionKind : int32_t { None = 0, Pos = 1, Name = 2 };

// Immutable once made; owned by the substitution that holds it.
class IExtTag {
 public:
  virtual ~IExtTag() = default;
  virtual const std::wstring& Text() const = 0;
  virtual TagExtensionKind Extension() const = 0;
  virtual int32_t Pos() const = 0;         // 0 unless a position tag
  virtual std::wstring Name() const = 0;   // empty unless a name tag
};

std::unique_ptr<IExtTag> MakeSimpleTag(std::wstring text);
std::unique_ptr<IExtTag> MakePosTag(std::wstring text, int32_t pos);
std::unique_ptr<IExtTag> MakeNameTag(std::wstring text, std::wstring name);

// The record form; never fails (a prefix that is no number names the tag).
std::unique_ptr<IExtTag> TagFromTextW(const wchar_t* text);
std::unique_ptr<IExtTag> TagFromTextA(const char* text);
inline std::unique_ptr<IExtTag> TagFromText(const wchar_t* text) { return TagFromTextW(text); }
inline std::unique_ptr<IExtTag> TagFromText(const char* text) { return TagFromTextA(text); }

// The attribute form ("tag", "extension", "pos" or "name"); export_error 10
// on a missing attribute, a bad position or an unknown extension.
std::unique_ptr<IExtTag> ReadTagXml(pugi::xml_node element);
void WriteTagXml(const IExtTag& tag, pugi::xml_node element);

}  // namespace tblx
