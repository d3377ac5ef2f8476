// The name and modification time of a resource, and the legacy time stamps (seconds since 1904).
#pragma once

#include <memory>

#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VTime.h"

namespace qov {
class VStream;
}

class VResourceInfo : public qov::VObject {
public:
    // A copy of the name (null allowed) and the time.
    VResourceInfo(const qov::VString* inName, const qov::VTime& inTime);
    // true: no name and now; false: an empty name and the zero time.
    explicit VResourceInfo(bool inNow);
    VResourceInfo(const VResourceInfo& inOther);
    VResourceInfo& operator=(const VResourceInfo& inOther);

    const qov::VString* GetName() const { return fName.get(); }   // null when the resource has none
    const qov::VTime& GetTime() const { return fTime; }
    void SetName(const qov::VString* inName);
    void SetTime(const qov::VTime& inTime) { fTime = inTime; }

    // The name's and then the time's own stream forms, without kind tags. A null name is written
    // as an empty one.
    qov::VError WriteToStream(qov::VStream* ioStream) const;
    qov::VError ReadFromStream(qov::VStream* ioStream);

    // 1904-01-01 00:00:00 (local time when inLocal, else UTC) plus the stamp as signed seconds.
    static void ConvertTimeStampToVTime(qov::sLONG inStamp, qov::VTime& outTime, bool inLocal);
    // Whole seconds from 1904-01-01 00:00:00 UTC, kept in 32 bits.
    static void ConvertVTimeToTimeStamp(const qov::VTime& inTime, qov::uLONG& outStamp);
    // The stamp of the information's time, or of now without information.
    static qov::uLONG GetModificationTimeAsTimeStamp(const VResourceInfo* inInfo);

private:
    std::unique_ptr<qov::VString> fName;
    qov::VTime fTime;
};
