// Method paths: the text that names one piece of code of a database (a project method, a
// database method, a form or form object method, a trigger), parsed and built back.
//
// Texts, "/" the only separator, names escaped except the database method's path name:
//   1  project method        name
//   2  database method       [databaseMethod]/pathName
//   4  project form          [projectForm]/form/{formMethod}  or  [projectForm]/form/object
//   8  trigger               [trigger]/table
//   16 table form            [tableForm]/table/form/{formMethod}  or  [tableForm]/table/form/object
// Escaping writes \ / : * ? " < > | and % as "%" and two upper-case hexadecimal digits. An object
// literally named "{formMethod}" has its braces escaped too, so that it never takes the path of
// its form's own method.
#pragma once

#include <cstdint>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VMethodPath : public qov::VObject {
public:
    enum : int32_t {
        kNone = 0,
        kProjectMethod = 1,
        kDatabaseMethod = 2,
        kProjectForm = 4,
        kTrigger = 8,
        kTableForm = 16,
    };

    static const qov::VString kPrefix_DatabaseMethod;
    static const qov::VString kPrefix_Trigger;
    static const qov::VString kPrefix_ProjectForm;
    static const qov::VString kPrefix_TableForm;
    static const qov::VString kSuffix_FormMethod;

    VMethodPath() = default;
    explicit VMethodPath(const qov::VString& path) { InitFromPath(path); }
    VMethodPath(const VMethodPath& other) = default;
    VMethodPath& operator=(const VMethodPath& other) = default;
    ~VMethodPath() override = default;

    void Clear();
    // Never fails: a text that is no path leaves kind 0 (and is given back by GetPath).
    void InitFromPath(const qov::VString& path);
    void InitFromProjectMethod(const qov::VString& name);
    void InitFromDatabaseMethod(const qov::VString& pathName);
    void InitFromProjectFormMethod(const qov::VString& form);
    void InitFromProjectFormObjectMethod(const qov::VString& form, const qov::VString& object);
    void InitFromTriggerMethod(const qov::VString& table);
    void InitFromTableFormMethod(const qov::VString& table, const qov::VString& form);
    void InitFromTableFormObjectMethod(const qov::VString& table, const qov::VString& form, const qov::VString& object);

    void GetPath(qov::VString& outPath) const;

    int32_t GetKind() const { return fKind; }
    const qov::VString& GetName() const { return fName; }
    const qov::VString& GetTableName() const { return fTableName; }
    const qov::VString& GetObjectName() const { return fObjectName; }
    const qov::VString& GetPathText() const { return fPath; }

    bool IsTableFormMethod() const;
    bool IsFormObjectMethod() const;

    static void EncodePartOfMethodPath(qov::VString& text);
    static void DecodePartOfMethodPath(qov::VString& text);
    // Numbers 1 to 16; false (the text untouched) for any other.
    static bool GetDatabaseMethodPathName(int32_t number, qov::VString& outName);
    static bool GetDatabaseMethodIndexFromPathName(const qov::VString& name, int32_t& outNumber);

private:
    void _Init(int32_t kind, const qov::VString& name, const qov::VString& table, const qov::VString& object);
    static void _AppendObjectPart(const qov::VString& object, qov::VString& path);

    int32_t fKind = kNone;
    qov::VString fName;
    qov::VString fTableName;
    qov::VString fObjectName;
    qov::VString fPath;
};
