// The XML cursor over the environment plug-in's XML documents, through
// which the XML blank file is read and written: one binding (a session of
// the plug-in) per document. The cursor starts on the root element; after
// the first failing call every step fails and the plug-in's error kind is
// kept.
#pragma once

#include <memory>
#include <string>

#include "blanks/model/blank_xml_cursor.h"
#include "core/short_str.h"

class TXmlApi;

class TPluginXmlCursor : public TBlankXmlCursor {
public:
    ~TPluginXmlCursor() override;
    TPluginXmlCursor(const TPluginXmlCursor&) = delete;
    TPluginXmlCursor& operator=(const TPluginXmlCursor&) = delete;

    // A new document of the file (written by Save) whose root element has
    // the name; declared in code page 1251. Nil when the plug-in or one of
    // its entries is missing; a failed call leaves a failed cursor.
    static std::unique_ptr<TPluginXmlCursor> CreateDocument(const ShortStr& file, const ShortStr& root);
    static std::unique_ptr<TPluginXmlCursor> OpenDocument(const ShortStr& file);
    static std::unique_ptr<TPluginXmlCursor> ParseText(const std::string& text);

    bool Failed() const { return error_ != 0; }
    // The plug-in's error kind of the first failure, 0 for none.
    int ErrorKind() const { return error_; }
    // The whole document into its file, or as text.
    bool Save();
    bool SaveToText(std::string& text);
    // Back to the root element.
    bool ToRoot();

    bool BeginElement(std::string_view name) override;
    bool EndElement() override;
    bool SetAttr(std::string_view name, std::string_view value) override;
    bool PutText(std::string_view text) override;
    bool FindChild(std::string_view name) override;
    bool GetAttr(std::string_view name, std::string& value) override;
    bool GetText(std::string& text) override;
    bool NextSibling() override;

private:
    explicit TPluginXmlCursor(TXmlApi* api) : api_(api) {}
    static std::unique_ptr<TPluginXmlCursor> Bound();
    // Keeps the first failure; true for success.
    bool Check(int result);
    bool Move(int code);

    TXmlApi* api_ = nullptr;
    ShortStr cursor_;
    int error_ = 0;
};
