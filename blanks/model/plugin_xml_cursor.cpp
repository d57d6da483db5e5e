// The XML cursor over the environment plug-in.
#include "blanks/model/plugin_xml_cursor.h"

#include <windows.h>

#include "outside/lvplug8/lvplug8_xml.h"
#include "script/builtins/xml_api.h"

namespace {

// Drives one XML document of the plug-in through a single position that moves from element to
// element. The static makers bind the plug-in, open a document and return the cursor, which owns
// that binding until it is destroyed. Plug-in results go through Check, whose stored first error
// makes later steps fail without calling the plug-in. A caller can therefore run a series of steps
// and test Failed once at the end.
constexpr const char* kDeclaration = "version='1.0' encoding='windows-1251'";
// The plug-in's own texts hold at most 255 characters.
constexpr std::size_t kTextLimit = 255;

}  // namespace

TPluginXmlCursor::~TPluginXmlCursor()
{
    if (api_ != nullptr) {
        // The document is closed through the binding, so this must come before the binding is
        // disposed. An empty cursor text means no document was opened.
        if (!cursor_.Empty())
            api_->CloseFile(cursor_);
        DisposeObject(api_);
    }
}

std::unique_ptr<TPluginXmlCursor> TPluginXmlCursor::Bound()
{
    TXmlApi* api = CreateXmlApi();
    if (api == nullptr)
        return nullptr;
    return std::unique_ptr<TPluginXmlCursor>(new TPluginXmlCursor(api));
}

std::unique_ptr<TPluginXmlCursor> TPluginXmlCursor::CreateDocument(const ShortStr& file, const ShortStr& root)
{
    auto cursor = Bound();
    // A failed call still returns a cursor, so callers must test for null and then for Failed.
    if (cursor != nullptr)
        cursor->Check(cursor->api_->CreateFile(file, ShortStr(kDeclaration), root, ShortStr(), cursor->cursor_));
    return cursor;
}

std::unique_ptr<TPluginXmlCursor> TPluginXmlCursor::OpenDocument(const ShortStr& file)
{
    auto cursor = Bound();
    if (cursor != nullptr)
        cursor->Check(cursor->api_->OpenFile(file, ShortStr(), cursor->cursor_));
    return cursor;
}

std::unique_ptr<TPluginXmlCursor> TPluginXmlCursor::ParseText(const std::string& text)
{
    auto cursor = Bound();
    if (cursor != nullptr)
        cursor->Check(cursor->api_->OpenString(text.c_str(), ShortStr(), cursor->cursor_));
    return cursor;
}

bool TPluginXmlCursor::Check(int result)
{
    // Later errors do not replace the first one, so ErrorKind names the original cause.
    if (result != 0 && error_ == 0)
        error_ = result;
    return result == 0;
}

bool TPluginXmlCursor::Move(int code)
{
    if (Failed())
        return false;
    // A call that succeeds without moving returns false but records no error. NextSibling can thus
    // end a loop over siblings and leave the cursor usable.
    bool moved = false;
    return Check(api_->Move(cursor_, static_cast<std::uint8_t>(code), ShortStr(), 0, moved)) && moved;
}

bool TPluginXmlCursor::Save()
{
    bool saved = false;
    return !Failed() && Check(api_->SaveFile(cursor_, ShortStr("F"), ShortStr(), saved)) && saved;
}

bool TPluginXmlCursor::SaveToText(std::string& text)
{
    HGLOBAL handle = nullptr;
    if (Failed() || !Check(api_->SaveToString(cursor_, ShortStr(), handle)))
        return false;
    // The memory block belongs to this method once the call succeeds and is freed below.
    // GlobalSize may exceed the text's length, so the copy stops at the first nul or at the
    // block's end.
    const char* bytes = static_cast<const char*>(GlobalLock(handle));
    const SIZE_T size = GlobalSize(handle);
    text.assign(bytes != nullptr ? bytes : "", bytes != nullptr ? strnlen(bytes, size) : 0);
    GlobalUnlock(handle);
    GlobalFree(handle);
    return true;
}

bool TPluginXmlCursor::ToRoot() { return Move(XmlMoveRoot); }

bool TPluginXmlCursor::BeginElement(std::string_view name)
{
    return !Failed() && Check(api_->InsertNode(cursor_, ShortStr(name), -1));
}

bool TPluginXmlCursor::EndElement()
{
    if (Failed())
        return false;
    // Move has either stored its own error or simply found no parent; the Check below changes the
    // error only in the second case.
    if (Move(XmlMoveParent))
        return true;
    // Leaving the root is a failure of the reader or writer.
    Check(XmlErrorPosition);
    return false;
}

bool TPluginXmlCursor::SetAttr(std::string_view name, std::string_view value)
{
    if (Failed())
        return false;
    // Overlong values are refused, not cut: 255 characters pass, while 256 put the cursor into the
    // failed state.
    if (value.size() > kTextLimit)
        return Check(XmlErrorArgument);
    return Check(api_->PutAttr(cursor_, ShortStr(name), std::string(value).c_str()));
}

bool TPluginXmlCursor::PutText(std::string_view text)
{
    if (Failed())
        return false;
    if (text.size() > kTextLimit)
        return Check(XmlErrorArgument);
    return Check(api_->PutText(cursor_, std::string(text).c_str()));
}

bool TPluginXmlCursor::FindChild(std::string_view name)
{
    if (Failed())
        return false;
    bool moved = false;
    return Check(api_->Move(cursor_, XmlMoveByNameCode, ShortStr(name), 0, moved)) && moved;
}

bool TPluginXmlCursor::GetAttr(std::string_view name, std::string& value)
{
    if (Failed())
        return false;
    bool present = false;
    // Asking first lets an absent attribute return false without failing the cursor; value is then
    // left unchanged.
    if (!Check(api_->HasAttr(cursor_, ShortStr(name), present)) || !present)
        return false;
    ShortStr text;
    if (!Check(api_->GetAttr(cursor_, ShortStr(name), text)))
        return false;
    value.assign(text.View());
    return true;
}

bool TPluginXmlCursor::GetText(std::string& text)
{
    if (Failed())
        return false;
    ShortStr value;
    if (!Check(api_->GetText(cursor_, value)))
        return false;
    text.assign(value.View());
    return true;
}

bool TPluginXmlCursor::NextSibling() { return Move(XmlMoveNext); }
