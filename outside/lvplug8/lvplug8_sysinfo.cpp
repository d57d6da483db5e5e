// lvplug8.dll: facts about the machine and the process for the program's
// information windows and its scripts (envSysInfo). Every answer is read
// from the system at the call.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "outside/lvplug8/lvplug8.h"
#include "outside/lvplug8/lvplug8_state.h"

namespace {

// Turns a numeric question into a short text answer. envSysInfo picks a helper by code, the helper
// asks Windows and builds a string, and CopyAnswer puts it in the caller's buffer, cut to 255
// bytes plus the terminator, so that buffer needs 256 bytes. A helper that cannot find its fact
// returns an empty string, which envSysInfo turns into FALSE. The yes-or-no questions answer with
// the words "true" and "false".
bool CopyAnswer(const std::string& text, char* answer) {
  if (!answer) return false;
  const size_t n = text.size() < 255 ? text.size() : 255;
  std::memcpy(answer, text.data(), n);
  answer[n] = 0;
  return true;
}

std::string SystemText() {
  // GetVersionEx answers what the manifest allows; the kernel's own record
  // tells the truth.
  RTL_OSVERSIONINFOW info{};
  // The size has to be set before the call, since the system uses it to recognise the structure.
  info.dwOSVersionInfoSize = sizeof info;
  using GetVersionProc = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
  auto get = reinterpret_cast<GetVersionProc>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
  // RtlGetVersion returns 0 for success; a missing export or a failure gives the empty answer.
  if (!get || get(&info) != 0) return std::string();
  char text[128];
  std::snprintf(text, sizeof text, "Windows %lu.%lu (build %lu)", info.dwMajorVersion, info.dwMinorVersion,
                info.dwBuildNumber);
  return text;
}

std::string ProcessorText() {
  SYSTEM_INFO info{};
  // The native call names the real processor even for a 32-bit process on 64-bit Windows, where
  // GetSystemInfo would describe the emulated one.
  GetNativeSystemInfo(&info);
  const char* kind = "unknown";
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL: kind = "x86"; break;
    case PROCESSOR_ARCHITECTURE_AMD64: kind = "x64"; break;
    case PROCESSOR_ARCHITECTURE_ARM: kind = "ARM"; break;
    case 12: kind = "ARM64"; break;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%s, %lu", kind, info.dwNumberOfProcessors);
  return text;
}

// Whole megabytes, rounded down: 1,572,864 bytes give "1 MB".
std::string MegabytesText(unsigned long long bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu MB", bytes / (1024 * 1024));
  return text;
}

// Counts physical memory only, without the page file. GlobalMemoryStatusEx fails unless dwLength
// is set first.
std::string MemoryText(bool available) {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return std::string();
  return MegabytesText(available ? status.ullAvailPhys : status.ullTotalPhys);
}

std::string CodePagesText() {
  char text[64];
  std::snprintf(text, sizeof text, "ANSI %u, OEM %u", GetACP(), GetOEMCP());
  return text;
}

// "<file system>, <free> MB free of <total> MB" of the folder's volume;
// empty when the folder is missing.
std::string VolumeText(const char* folder) {
  if (!folder || !*folder) return std::string();
  const DWORD attributes = GetFileAttributesA(folder);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return std::string();
  // freeToCaller is what this user may still take and can be below freeAll when disk quotas apply;
  // the answer uses the former.
  ULARGE_INTEGER freeToCaller{}, total{}, freeAll{};
  if (!GetDiskFreeSpaceExA(folder, &freeToCaller, &total, &freeAll)) return std::string();
  char root[MAX_PATH + 1] = {};
  char fileSystem[64] = {};
  std::string kind;
  // GetVolumePathName also finds the root of a volume mounted in a folder. If either call fails,
  // the answer merely lacks the file system: "500 MB free of 2000 MB" in place of "NTFS, 500 MB
  // free of 2000 MB".
  if (GetVolumePathNameA(folder, root, MAX_PATH) &&
      GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, nullptr, fileSystem, sizeof fileSystem))
    kind = std::string(fileSystem) + ", ";
  return kind + MegabytesText(freeToCaller.QuadPart).append(" free of ") + MegabytesText(total.QuadPart);
}

struct TokenFacts {
  bool Elevated = false;
  bool SplitAdministrator = false;  // a limited token of an administrator
  bool InAdministrators = false;
};

// A fact that cannot be read stays false.
TokenFacts ProcessToken() {
  TokenFacts facts;
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size))
      facts.Elevated = elevation.TokenIsElevated != 0;
    TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
    // A limited token carries the administrators group for denial only, so the membership check
    // below says no for it. The token type is what reveals such a user.
    if (GetTokenInformation(token, TokenElevationType, &type, sizeof type, &size))
      facts.SplitAdministrator = type == TokenElevationTypeLimited;
    CloseHandle(token);
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                               &administrators)) {
    BOOL member = FALSE;
    if (CheckTokenMembership(nullptr, administrators, &member)) facts.InAdministrators = member != FALSE;
    FreeSid(administrators);
  }
  // Systems without elevation: membership is the whole right.
  if (facts.InAdministrators && !facts.SplitAdministrator) facts.Elevated = true;
  return facts;
}

// Wine's ntdll exports this function and that of Windows does not.
bool UnderWine() { return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

const char* Word(bool yes) { return yes ? "true" : "false"; }

}  // namespace

extern "C" {

// text is read only for code 6, as the folder. On FALSE a buffer that was given holds an empty
// string.
BOOL WINAPI envSysInfo(int code, const char* text, char* answer) {
  NoteCallerFpu();
  if (!answer) return FALSE;
  answer[0] = 0;
  std::string value;
  switch (code) {
    case 1: value = SystemText(); break;
    case 2: value = ProcessorText(); break;
    case 3: value = MemoryText(false); break;
    case 4: value = MemoryText(true); break;
    case 5: value = CodePagesText(); break;
    case 6: value = VolumeText(text); break;
    case 7: value = Word(ProcessToken().Elevated); break;
    case 8: {
      const TokenFacts facts = ProcessToken();
      // Either fact is enough: the first covers a full token, the second an administrator running
      // with a limited one.
      value = Word(facts.InAdministrators || facts.SplitAdministrator);
      break;
    }
    case 9: value = Word(ProcessToken().SplitAdministrator); break;
    case 10: value = Word(UnderWine()); break;
    default: return FALSE;
  }
  return !value.empty() && CopyAnswer(value, answer);
}

}  // extern "C"
