// The database engine's date picture and settings, and the database
// server's services for scripts: results of SQL saved into tables, whether
// the server is in use, key numbers and named locks. The data folder and
// user name a script leaves empty are those of the open database's shared
// event table; without one the server built-ins fail.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/short_str.h"
#include "db/engine/bde_fields.h"
#include "db/events/server_client.h"
#include "db/events/server_event_table.h"
#include "db/events/server_operations.h"
#include "script/builtins/argument_source.h"
#include "script/builtins/builtin_bodies.h"
#include "script/builtins/builtin_results.h"
#include "accounting/typed_value.h"
#include "script/builtins/database_forms.h"

namespace {

constexpr const char* kEngineSettingsKey = "SOFTWARE\\Borland\\Database Engine\\Settings\\";
constexpr std::size_t kRegistryNameLimit = 254;
constexpr std::size_t kUserNameLimit = 15;
enum : std::uint8_t { DriverDbase = 0, DriverParadox = 1 };

// The heap text of a block, freed when the body ends whatever happens.
struct TBlockText {
    explicit TBlockText(void* text) : Text(static_cast<char*>(text)) {}
    ~TBlockText() { CStrFree(Text); }
    TBlockText(const TBlockText&) = delete;
    TBlockText& operator=(const TBlockText&) = delete;
    char* Text;
};

// The folder and user of the block's prefix, the event table's where empty.
bool ServerIdentity(const TBlock& b, ShortStr& folder, ShortStr& user)
{
    if (!EventTable)
        return false;
    folder = b.Text(0);
    if (folder.Empty())
        folder = EventTable->Folder();
    user = b.Text(256);
    if (user.Empty())
        user = ShortStr(EventTable->UserName.View().substr(0, kUserNameLimit));
    return true;
}

bool StoreLogicalIn(void* variable, bool flag)
{
    auto* target = static_cast<TTypedValue*>(variable);
    if (target == nullptr)
        return true;
    ValueBuffer value;
    value.SetLogical(flag);
    return target->SetValue(value, TypeLogical);
}

bool StoreTextIn(void* variable, const ShortStr& text)
{
    auto* target = static_cast<TTypedValue*>(variable);
    if (target == nullptr)
        return true;
    ValueBuffer value;
    value.Text = text;
    return target->SetValue(value, TypeString);
}

std::string UpperExtension(std::string_view name)
{
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of("\\/");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot))
        return std::string();
    std::string extension(name.substr(dot + 1));
    CharUpperBuffA(extension.data(), DWORD(extension.size()));
    return extension;
}

// A value of the engine's settings; the empty text when the key or the value
// is missing or no text.
ShortStr EngineSettingText(std::string_view path, std::string_view name)
{
    std::string key = kEngineSettingsKey;
    key.append(path);
    if (key.size() > kRegistryNameLimit)
        key.resize(kRegistryNameLimit);
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return ShortStr();
    const std::string valueName(name.substr(0, kRegistryNameLimit));
    // The whole buffer: a value of 255 characters fits with its zero.
    char buffer[256] = {};
    DWORD size = sizeof buffer;
    DWORD kind = 0;
    const LONG rc = RegQueryValueExA(handle, valueName.c_str(), nullptr, &kind, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(handle);
    if (rc != ERROR_SUCCESS || kind != REG_SZ)
        return ShortStr();
    buffer[std::min<DWORD>(size, sizeof buffer - 1)] = 0;
    return ShortStr(std::string_view(buffer, strnlen(buffer, ShortStr::MaxLength)));
}

}  // namespace

LV_FUNCTION(FnSqlDate)
{
    (void)run;
    ShortStr text;
    BdeDatePicture(TBlock(block, 2).Date(0), text);
    return AnswerText(value, type, text);
}

LV_FUNCTION(FnEngineSetting)
{
    (void)run;
    const TBlock b(block, 512);
    return AnswerText(value, type, EngineSettingText(b.Text(0).View(), b.Text(256).View()));
}

LV_FUNCTION(FnServerSqlToTable)
{
    (void)run;
    const TBlock b(block, 773);
    const TBlockText sql(b.Pointer(512));
    // An empty text is no statement: nothing is asked of the server.
    if (sql.Text == nullptr || *sql.Text == 0)
        return AnswerLogical(value, type, false);
    const ShortStr table = b.Text(516);
    const std::uint8_t choice = b.Byte(772);
    const bool paradox = choice == DriverParadox || (choice == DriverByExtension && UpperExtension(table.View()) == "DB");
    ShortStr folder, user;
    if (!ServerIdentity(b, folder, user))
        return false;
    return AnswerLogical(value, type,
                         ServerSaveResult(folder, user, sql.Text, ShortStr(paradox ? "PARADOX" : "DBASE"), table));
}

LV_FUNCTION(FnServerInUse)
{
    (void)run;
    (void)block;
    return AnswerLogical(value, type,
                         ServerSettings.UseServer && (ServerSettings.ServerVer == 1 || IsServerClientLoaded()));
}

LV_FUNCTION(FnServerNewKey)
{
    (void)run;
    const TBlock b(block, 772);
    const TBlockText text(b.Pointer(768));
    ShortStr folder, user;
    if (!ServerIdentity(b, folder, user))
        return false;
    std::int32_t key = 0;
    // Only the client library hands out table keys.
    const bool got =
        IsServerClientLoaded() && ServerClientGetAutoInc(folder, user, b.Text(512), key, text.Text);
    return AnswerNumber(value, type, got ? key : 0);
}

LV_FUNCTION(FnServerLock)
{
    (void)run;
    const TBlock b(block, 780);
    ShortStr folder, user;
    if (!ServerIdentity(b, folder, user))
        return false;
    bool granted = false;
    ShortStr holder;
    const bool ok = ServerClientLock(folder, user, b.Text(512), b.Int(768), granted, holder);
    if (ok && (!StoreLogicalIn(b.Pointer(772), granted) || (!granted && !StoreTextIn(b.Pointer(776), holder))))
        return false;
    return AnswerLogical(value, type, ok);
}

LV_FUNCTION(FnServerUnlock)
{
    (void)run;
    const TBlock b(block, 776);
    ShortStr folder, user;
    if (!ServerIdentity(b, folder, user))
        return false;
    bool granted = false;
    const bool ok = ServerClientUnlock(folder, user, b.Text(512), b.Int(768), granted);
    if (ok && !StoreLogicalIn(b.Pointer(772), granted))
        return false;
    return AnswerLogical(value, type, ok);
}
