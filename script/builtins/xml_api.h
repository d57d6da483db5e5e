// The binding of the environment plug-in's XML document interface: one
// object resolves the 28 entries by name, opens one session of the plug-in
// for its lifetime and converts the program's short texts to the plug-in's
// zero-terminated ones. Every operation answers the entry's result (0 for
// success) and stores its outputs only on success. The script run keeps one
// (made on the first XML call); the XML blank file reader and writer make
// one per file.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/root_object.h"
#include "core/short_str.h"

// The floating-point bracket around calls into outside code; the
// application shell installs it, without it calls are made as they are.
struct TPluginFpuHooks {
    void (*Enter)() = nullptr;
    void (*Leave)() = nullptr;
};
extern TPluginFpuHooks PluginFpuHooks;

constexpr std::uint8_t XmlMoveByNameCode = 251;
constexpr std::uint8_t XmlMoveByPositionCode = 252;

class TXmlApi : public TRootObject {
public:
    ~TXmlApi() noexcept(false) override;

    std::int32_t Session() const { return session_; }

    std::int32_t CreateFile(const ShortStr& file, const ShortStr& declaration, const ShortStr& root,
                            const ShortStr& fourth, ShortStr& cursor);
    std::int32_t OpenFile(const ShortStr& file, const ShortStr& second, ShortStr& cursor);
    std::int32_t SaveFile(const ShortStr& cursor, const ShortStr& mode, const ShortStr& file, bool& saved);
    std::int32_t OpenString(const char* text, const ShortStr& second, ShortStr& cursor);
    // On success the caller owns the handle; after a failure it is null.
    std::int32_t SaveToString(const ShortStr& cursor, const ShortStr& second, HGLOBAL& text);
    std::int32_t CloseFile(const ShortStr& cursor);
    std::int32_t GetAttr(const ShortStr& cursor, const ShortStr& name, ShortStr& value);
    std::int32_t HasAttr(const ShortStr& cursor, const ShortStr& name, bool& present);
    std::int32_t PutAttr(const ShortStr& cursor, const ShortStr& name, const char* value);
    std::int32_t RemoveAttr(const ShortStr& cursor, const ShortStr& name);
    std::int32_t AttrCount(const ShortStr& cursor, std::int32_t& count);
    std::int32_t AttrName(const ShortStr& cursor, std::int32_t index, ShortStr& name);
    std::int32_t GetText(const ShortStr& cursor, ShortStr& text);
    std::int32_t PutText(const ShortStr& cursor, const char* text);
    std::int32_t LoadFromFile(const ShortStr& a, const ShortStr& b, const ShortStr& c, const ShortStr& d, bool& flag);
    std::int32_t StoreToFile(const ShortStr& a, const ShortStr& b, const ShortStr& c, const ShortStr& d, bool& flag);
    // Code 251 by name, 252 by position (0-based), any other passed on.
    std::int32_t Move(const ShortStr& cursor, std::uint8_t code, const ShortStr& name, std::int32_t position,
                      bool& moved);
    std::int32_t InsertNode(const ShortStr& cursor, const ShortStr& name, std::int32_t position);
    std::int32_t RemoveNode(const ShortStr& cursor);
    std::int32_t GetNodeCount(const ShortStr& cursor, std::int32_t& count);
    std::int32_t GetNodeName(const ShortStr& cursor, std::int32_t index, ShortStr& name);
    std::int32_t CopyNodes(const ShortStr& cursor, const ShortStr& second, std::int32_t n);
    std::int32_t CloneCursor(const ShortStr& cursor, ShortStr& clone);
    // The last error's code; the texts are stored whatever it is.
    std::int32_t GetLastError(ShortStr& cursor, ShortStr& extra1, ShortStr& extra2);

private:
    friend TXmlApi* CreateXmlApi();
    TXmlApi() = default;
    enum { EntryCount = 28 };
    void* entries_[EntryCount] = {};
    std::int32_t session_ = 0;
    bool comStarted_ = false;

    template <class Proc>
    Proc Entry(int index) const { return reinterpret_cast<Proc>(entries_[index]); }
};

// nullptr when the plug-in or one of its entries is missing or it gives no
// session.
TXmlApi* CreateXmlApi();
// The maker the run state calls on the first XML call of a run.
TRootObject* MakeRunXmlApi();
