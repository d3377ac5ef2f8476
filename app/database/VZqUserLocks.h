// Design locks of the open database: exclusive locks on design objects (a method, a form, their
// comments and lists, the database settings), granted all at once or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fundo/base/VObject.h"

// A set of granted locks; releasing it frees them.
class VZqUserLock : public qov::VObject, public qov::IRefCountable {
public:
    // Object kinds.
    static constexpr const char* kMethod = "method";
    static constexpr const char* kMethodList = "method_list";
    static constexpr const char* kMethodComment = "method_comment";
    static constexpr const char* kForm = "form";
    static constexpr const char* kFormList = "form_list";
    static constexpr const char* kFormComment = "form_comment";
    static constexpr const char* kDatabaseSettings = "database_settings";

    struct Object {
        std::string fKind;
        int32_t fID;
        bool operator<(const Object& o) const { return fKind < o.fKind || (fKind == o.fKind && fID < o.fID); }
        bool operator==(const Object& o) const = default;
    };

    const std::vector<Object>& GetObjects() const { return fObjects; }

protected:
    ~VZqUserLock() override;

private:
    friend class VZqUserLockManager;
    explicit VZqUserLock(std::vector<Object> inObjects) : fObjects(std::move(inObjects)) {}
    std::vector<Object> fObjects;
};

class VZqUserLockManager {
public:
    // The database settings lock. With a lock already held (inLock) that lock is given back,
    // retained. Null when someone else holds the settings.
    static VZqUserLock* AcquireDatabaseSettings(uint32_t inFlags, void* inWindow, VZqUserLock* inLock);
    // Every object at once, or none (null) when one of them is held. The message keys and the
    // object's name explain a refusal to the user.
    static VZqUserLock* AcquireMultipleObjects(const std::vector<VZqUserLock::Object>& inObjects, const char* inMessageKey,
                                               const char* inExplainKey, const std::u16string& inName,
                                               uint32_t inFlags, void* inWindow);
    // Releases the caller's reference and clears it; the locks go with the last reference.
    static void Release(VZqUserLock*& ioLock);
    static bool IsLocked(const VZqUserLock::Object& inObject);
};
