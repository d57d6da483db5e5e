// A child for the command runner's tests: writes the arguments it received
// as the C run time splits them, one UTF-8 line each, into the file the
// environment variable LV_ARGUMENT_ECHO names. Without it the exit code is
// LV_EXIT_CODE's value (2 when that is unset).
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main() {
  wchar_t file[MAX_PATH];
  if (!GetEnvironmentVariableW(L"LV_ARGUMENT_ECHO", file, MAX_PATH)) {
    const char* code = std::getenv("LV_EXIT_CODE");
    return code ? int(std::strtoul(code, nullptr, 10)) : 2;
  }
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  FILE* out = _wfopen(file, L"wb");
  if (!out || !arguments) return 3;
  for (int i = 1; i < count; ++i) {
    char bytes[1024];
    const int n = WideCharToMultiByte(CP_UTF8, 0, arguments[i], -1, bytes, sizeof bytes, nullptr, nullptr);
    std::fprintf(out, "%s\n", n > 0 ? bytes : "");
  }
  std::fclose(out);
  return 0;
}
