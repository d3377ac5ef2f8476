// Code descriptors: one piece of code of a database (a project method, a form or form object
// method, a trigger, a database method, code run by the tag processor), named independently of
// where its text is kept, compared, labelled, given a method path and streamed.
//
// Stream form (integers in the stream's byte order):
//   kind            16-bit   written by WriteCodeDescToStream
//   method id       32-bit
//   kind again      16-bit
//   database id     text, the string's stream form
//   then by kind:
//     1 project method      nothing (the name is taken from the structure)
//     2 form object method  table reference, form id (32-bit), object name (text)
//     3 form method         table reference, form id (32-bit)
//     5 database method     number (16-bit)
//     7 trigger             table reference
//     9 tag parser code     nothing; read back as "no descriptor"
// A table reference: table number (16-bit), 0 for none and then nothing more; otherwise field
// number (16-bit, 0), a count of path entries (16-bit, at most 5) and that many 16-bit entries.
#pragma once

#include <cstdint>

#include "dbbinding/interface/VZqDatabase.h"
#include "platform/fundo/base/VError.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {
class VStream;
}
class VDBZqTableProxy;
class VMethodPath;

enum ECodeType : int32_t {
    kCodeType_ProjectMethod = 1,
    kCodeType_FormObjectMethod = 2,
    kCodeType_FormMethod = 3,
    kCodeType_DatabaseMethod = 5,
    kCodeType_Trigger = 7,
    kCodeType_TagParser = 9,
};

// Created with one reference; the database is not retained. Tables are table numbers of the
// descriptor's database, 0 for none.
class VCodeDescriptor : public qov::VObject, public qov::IRefCountable {
public:
    virtual int32_t aGetIconID() const { return 871; }
    virtual void GetLabelString(qov::VString& outText, bool decorated) = 0;
    virtual bool IsCompilerMethod() { return false; }
    virtual void GetEditorWindowTitle(qov::VString& outText) { outText.Clear(); }
    // Not retained; null when the kind has no table or the table does not exist.
    virtual VDBZqTableProxy* GetAssociatedTable() const { return nullptr; }
    virtual bool IsEditionAllowed() const;
    virtual bool BelongsToForm(int32_t /*formId*/) const { return false; }
    virtual qov::VError ReadFromStream(qov::VStream& stream, int32_t version);
    virtual qov::VError WriteToStream(qov::VStream& stream) const;
    virtual bool Validate() { return fDatabase != nullptr; }
    virtual bool GetMethodPath(VMethodPath& outPath);
    virtual bool DoMatch(VCodeDescriptor& other) = 0;

    bool IsEqual(VCodeDescriptor& other);

    int32_t GetKind() const { return fKind; }
    int32_t GetMethodID() const { return fMethodID; }
    VZqDatabase* GetDatabase() const { return fDatabase; }

    // An empty descriptor of kind 1, 2, 3, 5 or 7, null for any other (a new reference).
    static VCodeDescriptor* NewCodeDesc(int32_t kind);
    static qov::VError WriteCodeDescToStream(qov::VStream& stream, const VCodeDescriptor& descriptor);
    // outDescriptor is a new reference, or null for a kind that makes no descriptor (no error) or
    // when reading fails (the error). A kind-9 record is read through so the stream stays in step.
    static qov::VError ReadCodeDescFromStream(qov::VStream& stream, int32_t version, VCodeDescriptor*& outDescriptor);

    // The localised display name of database method number; the text is untouched for a number
    // outside the localised list.
    static void GetDatabaseMethodName(int32_t number, qov::VString& ioText);

protected:
    VCodeDescriptor(int32_t kind, VZqDatabase* database, int32_t methodID)
        : fKind(kind), fMethodID(methodID), fDatabase(database)
    {
    }
    ~VCodeDescriptor() override = default;

    VDBZqTableProxy* _TableProxy(int16_t table) const;
    bool _TableName(int16_t table, bool decorated, qov::VString& outName) const;

    int32_t fKind;
    int32_t fMethodID;
    VZqDatabase* fDatabase;
};

class VProjectMethodDesc : public VCodeDescriptor {
public:
    VProjectMethodDesc() : VCodeDescriptor(kCodeType_ProjectMethod, nullptr, 0) {}
    VProjectMethodDesc(VZqDatabase* database, int32_t methodID)
        : VCodeDescriptor(kCodeType_ProjectMethod, database, methodID)
    {
    }
    VProjectMethodDesc(VZqDatabase* database, const qov::VString& name, int32_t methodID)
        : VCodeDescriptor(kCodeType_ProjectMethod, database, methodID), fName(name), fResolved(true)
    {
    }

    void GetLabelString(qov::VString& outText, bool decorated) override;
    bool IsCompilerMethod() override;
    void GetEditorWindowTitle(qov::VString& outText) override;
    qov::VError ReadFromStream(qov::VStream& stream, int32_t version) override;
    bool Validate() override;
    bool GetMethodPath(VMethodPath& outPath) override;
    bool DoMatch(VCodeDescriptor& other) override;
    virtual void GetMethodName(qov::VString& ioText);

private:
    qov::VString fName;
    bool fResolved = false;
};

class VFormMethodDesc : public VCodeDescriptor {
public:
    VFormMethodDesc() : VCodeDescriptor(kCodeType_FormMethod, nullptr, 0) {}
    VFormMethodDesc(VZqDatabase* database, int16_t table, int32_t methodID, int32_t formID, const qov::VString& formName)
        : VCodeDescriptor(kCodeType_FormMethod, database, methodID), fTable(table), fFormID(formID),
          fFormName(formName), fResolved(true)
    {
    }
    // A project method descriptor when the form's method id is a project method's, else a form
    // method descriptor (a new reference either way).
    static VCodeDescriptor* Create(VZqDatabase* database, int16_t table, int32_t formMethodID, int32_t formID,
                                   const qov::VString& formName);

    int32_t aGetIconID() const override { return 870; }
    void GetLabelString(qov::VString& outText, bool decorated) override;
    void GetEditorWindowTitle(qov::VString& outText) override;
    VDBZqTableProxy* GetAssociatedTable() const override { return _TableProxy(fTable); }
    bool BelongsToForm(int32_t formID) const override { return formID == fFormID; }
    qov::VError ReadFromStream(qov::VStream& stream, int32_t version) override;
    qov::VError WriteToStream(qov::VStream& stream) const override;
    bool Validate() override;
    bool GetMethodPath(VMethodPath& outPath) override;
    bool DoMatch(VCodeDescriptor& other) override;

    int16_t GetTable() const { return fTable; }
    int32_t GetFormID() const { return fFormID; }
    const qov::VString& GetFormName() const { return fFormName; }

private:
    int16_t fTable = 0;
    int32_t fFormID = 0;
    qov::VString fFormName;
    bool fResolved = false;
};

class VFormObjectMethodDesc : public VCodeDescriptor {
public:
    VFormObjectMethodDesc() : VCodeDescriptor(kCodeType_FormObjectMethod, nullptr, 0) {}
    VFormObjectMethodDesc(VZqDatabase* database, int16_t table, int32_t formID, int32_t methodID,
                          const qov::VString& formName, const qov::VString& objectName,
                          const qov::VString& variableName)
        : VCodeDescriptor(kCodeType_FormObjectMethod, database, methodID), fTable(table), fFormID(formID),
          fFormName(formName), fObjectName(objectName), fVariableName(variableName), fResolved(true)
    {
    }
    // A project method descriptor when the object's method id is a project method's, else a form
    // object method descriptor (a new reference either way).
    static VCodeDescriptor* Create(VZqDatabase* database, int16_t table, int32_t formID, int32_t methodID,
                                   const qov::VString& formName, const qov::VString& objectName,
                                   const qov::VString& variableName);

    int32_t aGetIconID() const override { return 869; }
    void GetLabelString(qov::VString& outText, bool decorated) override;
    void GetEditorWindowTitle(qov::VString& outText) override;
    VDBZqTableProxy* GetAssociatedTable() const override { return _TableProxy(fTable); }
    bool BelongsToForm(int32_t formID) const override { return formID == fFormID; }
    qov::VError ReadFromStream(qov::VStream& stream, int32_t version) override;
    qov::VError WriteToStream(qov::VStream& stream) const override;
    bool Validate() override;
    bool GetMethodPath(VMethodPath& outPath) override;
    bool DoMatch(VCodeDescriptor& other) override;
    virtual void GetLabelStringUsingVariableName(qov::VString& outText);

    int16_t GetTable() const { return fTable; }
    int32_t GetFormID() const { return fFormID; }
    const qov::VString& GetFormName() const { return fFormName; }
    const qov::VString& GetObjectName() const { return fObjectName; }
    const qov::VString& GetVariableName() const { return fVariableName; }

private:
    void _Label(qov::VString& outText, bool decorated, const qov::VString& objectPart);

    int16_t fTable = 0;
    int32_t fFormID = 0;
    qov::VString fFormName;
    qov::VString fObjectName;
    qov::VString fVariableName;
    bool fResolved = false;
};

class VTriggerMethodDesc : public VCodeDescriptor {
public:
    VTriggerMethodDesc() : VCodeDescriptor(kCodeType_Trigger, nullptr, 0) {}
    VTriggerMethodDesc(VZqDatabase* database, int16_t table)
        : VCodeDescriptor(kCodeType_Trigger, database, database != nullptr ? database->GetTriggerMethodID(table) : 0),
          fTable(table)
    {
    }

    void GetLabelString(qov::VString& outText, bool decorated) override;
    void GetEditorWindowTitle(qov::VString& outText) override;
    VDBZqTableProxy* GetAssociatedTable() const override { return _TableProxy(fTable); }
    qov::VError ReadFromStream(qov::VStream& stream, int32_t version) override;
    qov::VError WriteToStream(qov::VStream& stream) const override;
    bool GetMethodPath(VMethodPath& outPath) override;
    bool DoMatch(VCodeDescriptor& other) override;

    int16_t GetTable() const { return fTable; }

private:
    int16_t fTable = 0;
};

class VDatabaseMethodDesc : public VCodeDescriptor {
public:
    VDatabaseMethodDesc() : VCodeDescriptor(kCodeType_DatabaseMethod, nullptr, 0) {}
    VDatabaseMethodDesc(VZqDatabase* database, int16_t number)
        : VCodeDescriptor(kCodeType_DatabaseMethod, database,
                          database != nullptr && number >= 1 && number <= 16 ? database->GetDatabaseMethodID(number) : 0),
          fNumber(number)
    {
    }

    void GetLabelString(qov::VString& outText, bool decorated) override;
    void GetEditorWindowTitle(qov::VString& outText) override;
    qov::VError ReadFromStream(qov::VStream& stream, int32_t version) override;
    qov::VError WriteToStream(qov::VStream& stream) const override;
    bool GetMethodPath(VMethodPath& outPath) override;
    bool DoMatch(VCodeDescriptor& other) override;

    int16_t GetNumber() const { return fNumber; }

private:
    int16_t fNumber = 0;
};

// Code the web tag processor or a document expression evaluates; it has no method id.
class VTagParserDesc : public VCodeDescriptor {
public:
    explicit VTagParserDesc(VZqDatabase* database) : VCodeDescriptor(kCodeType_TagParser, database, 0) {}

    int32_t aGetIconID() const override { return 693; }
    void GetLabelString(qov::VString& outText, bool decorated) override;
    bool DoMatch(VCodeDescriptor& /*other*/) override { return false; }
};
