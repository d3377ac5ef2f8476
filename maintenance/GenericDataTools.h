// What a maintenance tool reports while it works on a database: errors and warnings, each with a
// code, a sub-code and up to four names ("Name", "Name2", "Name3", "Name4"), kept in the order
// reported and handed to the tool's own log.
#pragma once

#include <vector>

#include "platform/fundo/base/Types.h"
#include "platform/fundo/strings/VString.h"

class GenericDataTools {
public:
    enum class EKind { kError, kWarning };
    struct Entry {
        EKind fKind;
        qov::sLONG fCode;
        qov::sLONG fSubCode;
        std::vector<qov::VString> fNames;   // the names given, empty trailing ones left out
    };

    GenericDataTools() = default;
    virtual ~GenericDataTools() = default;
    GenericDataTools(const GenericDataTools&) = delete;
    GenericDataTools& operator=(const GenericDataTools&) = delete;

    void ReportError(qov::sLONG inCode, qov::sLONG inSubCode, const qov::VString& inName = qov::VString(),
                     const qov::VString& inName2 = qov::VString(), const qov::VString& inName3 = qov::VString(),
                     const qov::VString& inName4 = qov::VString());
    void ReportWarning(qov::sLONG inCode, qov::sLONG inSubCode, const qov::VString& inName = qov::VString(),
                       const qov::VString& inName2 = qov::VString(), const qov::VString& inName3 = qov::VString(),
                       const qov::VString& inName4 = qov::VString());

    const std::vector<Entry>& GetEntries() const { return fEntries; }
    qov::sLONG CountErrors() const;
    // One line per entry: "error" or "warning", code, sub-code, then the names, tab-separated.
    qov::VString GetLogText() const;

protected:
    // Where a tool writes an entry beyond the list (its log file, its window); nothing here.
    virtual void DoReport(const Entry&) {}

private:
    void _Report(EKind inKind, qov::sLONG inCode, qov::sLONG inSubCode, const qov::VString* const (&inNames)[4]);

    std::vector<Entry> fEntries;
};

// A verification tool: it may ask for the structure to be opened read-only.
class IVerifyDataTools : public GenericDataTools {
public:
    virtual bool OpenStructReadWrite() const = 0;
};
