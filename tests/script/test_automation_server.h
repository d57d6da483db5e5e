// Registers the test automation server (lvtestauto.dll beside the test
// program) in the Wine prefix for as long as the object lives: its class,
// its program identifier "LvTest.Server" and its type library.
#pragma once

#include <windows.h>

#include <string>

// Writes the registry keys through which COM finds a test DLL by class id or program identifier,
// and takes them away when the object goes out of scope. The constructor builds the DLL path from
// the running program's folder and writes each value through Set; the destructor deletes the same
// three trees with all their subkeys. The object must therefore outlive every use of the server.
constexpr const char* TestServerClassId = "{8F2C1F35-3E0B-4C7E-9A51-5D1E0A9B5103}";
constexpr const char* TestServerInterfaceId = "{8F2C1F35-3E0B-4C7E-9A51-5D1E0A9B5102}";
constexpr const char* TestServerLibraryId = "{8F2C1F35-3E0B-4C7E-9A51-5D1E0A9B5101}";

class TTestServerRegistration {
public:
    TTestServerRegistration()
    {
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        Path = path;
        // Keeps the last backslash: C:\t\run.exe becomes C:\t\lvtestauto.dll.
        Path = Path.substr(0, Path.find_last_of('\\') + 1) + "lvtestauto.dll";
        Set(std::string("CLSID\\") + TestServerClassId + "\\InprocServer32", "", Path);
        Set(std::string("CLSID\\") + TestServerClassId + "\\InprocServer32", "ThreadingModel", "Apartment");
        Set("LvTest.Server\\CLSID", "", TestServerClassId);
        Set(std::string("TypeLib\\") + TestServerLibraryId + "\\1.0\\0\\win32", "", Path);
    }
    ~TTestServerRegistration()
    {
        RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + TestServerClassId).c_str());
        RegDeleteTreeA(HKEY_CLASSES_ROOT, "LvTest.Server");
        RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("TypeLib\\") + TestServerLibraryId).c_str());
    }
    // A copy's destructor would delete the keys while the first object still relies on them.
    TTestServerRegistration(const TTestServerRegistration&) = delete;
    TTestServerRegistration& operator=(const TTestServerRegistration&) = delete;

    std::string Path;

private:
    static void Set(const std::string& key, const char* name, const std::string& value)
    {
        HKEY handle = nullptr;
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
            ERROR_SUCCESS)
            return;
        // The size includes the terminating zero, which REG_SZ data is stored with.
        RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
        RegCloseKey(handle);
    }
};
