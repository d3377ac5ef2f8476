// The pasteboard. There is no desktop session to share it with, so the public pasteboard lives in
// the program's process: what one part of the program puts on it, every other part reads, until
// it is cleared or replaced. Data is kept by kind (a type identifier such as
// "public.utf8-plain-text"), several kinds side by side for one content.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

class VScrap : public VObject, public IRefCountable {
public:
    // The public pasteboard (not retained; it lives as long as the program).
    static VScrap* GetPublicScrap();
    // A private pasteboard (drag and drop, tests), one reference for the caller.
    static VScrap* Create();

    // Empties the pasteboard: a new content begins (the change count grows).
    void Clear();
    // Puts the data of one kind in the current content, replacing that kind.
    void PutData(const VString& inKind, const void* inData, size_t inSize);
    void PutText(const VString& inText);
    // False when the content has no data of that kind.
    bool GetData(const VString& inKind, std::vector<uint8_t>& outData) const;
    bool GetText(VString& outText) const;
    bool HasData(const VString& inKind) const;
    std::vector<VString> GetKinds() const;
    // Grows with every change of content, so that a reader knows whether what it saw is current.
    uint32_t GetChangeCount() const;

    static const VString& TextKind();   // "public.utf8-plain-text"

private:
    VScrap() = default;

    mutable std::mutex fLock;
    std::map<std::string, std::vector<uint8_t>> fData;
    uint32_t fChangeCount = 0;
};

}  // namespace qov
