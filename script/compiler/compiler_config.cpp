// COMPILER.CFG and the developer switches.
#include "script/compiler/compiler_config.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/app_ini.h"
#include "core/buf_file_stream.h"
#include "script/runtime/shell_hooks.h"

// The one program-wide instance. ReadCompilerConfig fills it, SaveCompilerConfig writes it back,
// and its Loaded flag decides whether saving is allowed.
TCompilerConfig CompilerConfig;

namespace {

// "Compiler parameters", then LF and CR in this order.
constexpr char Header[] = "Compiler parameters\n\r";
constexpr std::uint16_t HeaderLength = 21;
static_assert(sizeof Header - 1 == HeaderLength);


// Reads a length byte and then that many characters; a zero length skips the second read and gives
// an empty string. On a short file out keeps its old text.
bool ReadCounted(TBaseStream& stream, std::string& out)
{
    std::uint8_t length = 0;
    if (!stream.ReadOk(&length, 1))
        return false;
    char text[256];
    if (length > 0 && !stream.ReadOk(text, length))
        return false;
    out.assign(text, length);
    return true;
}

void AppendBytes(std::vector<std::uint8_t>& bytes, const void* data, std::size_t size)
{
    const auto* from = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), from, from + size);
}

// The counterpart of ReadCounted. One byte holds the length, so a 300-character text is stored as
// its first 255 characters.
void AppendCounted(std::vector<std::uint8_t>& bytes, const std::string& text)
{
    const std::uint8_t length = std::uint8_t(text.size() > 255 ? 255 : text.size());
    bytes.push_back(length);
    AppendBytes(bytes, text.data(), length);
}

std::unique_ptr<TBufFileStream> OpenQuietly(const char* name, DWORD access, DWORD creation)
{
    DWORD error = 0;
    return std::unique_ptr<TBufFileStream>(TBufFileStream::InitEx(
        ShortStr(name), access, FILE_SHARE_READ, creation, FILE_ATTRIBUTE_NORMAL, false, error));
}

}  // namespace

bool ReadCompilerConfig()
{
    if (GetFileAttributesA(CompilerConfigFile) == INVALID_FILE_ATTRIBUTES)
        return false;
    auto stream = OpenQuietly(CompilerConfigFile, GENERIC_READ, OPEN_EXISTING);
    if (!stream)
        return false;
    char header[HeaderLength];
    if (!stream->ReadOk(header, HeaderLength) || std::memcmp(header, Header, HeaderLength) != 0)
        return false;
    // Read into a local first, so a record cut short leaves the settings in CompilerConfig as they
    // were.
    TCompilerSettings settings;
    if (!stream->ReadOk(&settings, sizeof settings))
        return false;
    CompilerConfig.Settings = settings;
    if (!ReadCounted(*stream, CompilerConfig.ProgramFolder) || !ReadCounted(*stream, CompilerConfig.SourceFolder))
        return false;
    // The folder flags are optional: a file that ends after the two folder names is accepted and
    // FolderFlags keeps its value.
    if (stream->Position() >= stream->Size())
        return true;
    std::uint16_t flags = 0;
    if (!stream->ReadOk(&flags, 2))
        return false;
    CompilerConfig.FolderFlags = flags;
    return true;
}

void LoadCompilerConfig()
{
    // Failure restores the two folder names only. Settings read before the fault stay in force.
    if (!ReadCompilerConfig()) {
        CompilerConfig.ProgramFolder = "LVX";
        CompilerConfig.SourceFolder = "SOURCE";
    }
    CompilerConfig.Loaded = true;
}

TSaveResult SaveCompilerConfig()
{
    // Until LoadCompilerConfig has run, the defaults in memory must not replace the user's file.
    if (!CompilerConfig.Loaded)
        return TSaveResult::Nothing();
    // The order must match ReadCompilerConfig: header, settings record, two counted folder names,
    // flags.
    std::vector<std::uint8_t> bytes(Header, Header + HeaderLength);
    const TCompilerSettings settings = CompilerConfig.Settings;
    AppendBytes(bytes, &settings, sizeof settings);
    AppendCounted(bytes, CompilerConfig.ProgramFolder);
    AppendCounted(bytes, CompilerConfig.SourceFolder);
    AppendBytes(bytes, &CompilerConfig.FolderFlags, 2);
    return SaveFileSwappedIn(CompilerConfigFile, bytes);
}

std::uint32_t GetCompilerOptions()
{
    const ShortStr ini = GetAppPrivateIniName();
    // Without a private settings file both switches count as off.
    if (ini.Empty())
        return 0;
    std::uint32_t flags = 0;
    if (IniReadBool(ini, "Develop", "LVCFirst", false))
        flags |= 8;
    if (IniReadBool(ini, "Develop", "FList", false))
        flags |= 0x20;
    return flags;
}

// Loaded becomes false as well, so saving does nothing until the next load.
void ResetCompilerConfig() { CompilerConfig = TCompilerConfig(); }
