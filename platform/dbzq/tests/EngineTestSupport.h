// Shared fixture of the engine tests: a temporary folder, a manager, a base built from an XML description.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqQuery.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/dbzq/CDBZqSelection.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/dbzq/DBZqErrors.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VBlob.h"
#include "platform/fundo/values/VTime.h"
#include "platform/markon/xml/VValueBagXML.h"

namespace dbzqtest {

using namespace qov;

inline std::string DataPath(const char* inName)
{
    const char* resources = std::getenv("RESOURCES_PATH");
    std::string path = std::string(resources ? resources : "platform/dbzq/tests/data/") + inName;
    if (!path.empty() && path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd)))
            path = std::string(cwd) + "/" + path;
    }
    return path;
}

// A file object for a path (files are reference counted).
struct FileRef {
    VFile* f;
    explicit FileRef(const std::string& inPath) : f(new VFile(VString(inPath.c_str()), FPS_POSIX)) {}
    ~FileRef() { f->Release(); }
    operator const VFile&() const { return *f; }
};

// Keeps the errors a test provokes off the task's error stack and lets the test look at them.
class StErrorCatcher {
public:
    StErrorCatcher() : fContext(new VErrorContext(true, true)) { VErrorTaskContext::GetCurrent().PushContext(fContext); }
    ~StErrorCatcher()
    {
        VErrorTaskContext::GetCurrent().PopContext(fContext);
        fContext->Release();
    }
    bool Has(VError inError) const { return fContext->HasError(inError); }

private:
    VErrorContext* fContext;
};

// A fresh folder per test, removed at the end.
class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/zq-dbzq-XXXXXX";
        fPath = mkdtemp(pattern);
    }
    ~TempFolder() { std::system(("rm -rf '" + fPath + "'").c_str()); }
    std::string File(const char* inName) const { return fPath + "/" + inName; }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

template <class T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    explicit Ref(T* inP) : p(inP) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { reset(); }
    void reset(T* inP = nullptr)
    {
        if (p)
            p->Release();
        p = inP;
    }
    T* operator->() const { return p; }
    T* get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// One value per field of the table "Everything" of alltypes.xml, in field order, none null.
inline void MakeEveryTypeValues(std::vector<std::unique_ptr<VValueSingle>>& outValues)
{
    VTime date;
    date.FromMilliseconds(63'000'000'000'123LL);
    VDuration time;
    time.FromNbMilliseconds(3'723'000);
    const char bytes[] = {1, 0, 2, (char)0xFF};
    outValues.clear();
    outValues.emplace_back(new VBoolean(true));
    outValues.emplace_back(new VWord(-1234));
    outValues.emplace_back(new VLong(2'000'000'000));
    outValues.emplace_back(new VLong8(-9'000'000'000'000LL));
    outValues.emplace_back(new VReal(3.25));
    outValues.emplace_back(new VFloat(1.5f));
    outValues.emplace_back(date.Clone());
    outValues.emplace_back(time.Clone());
    outValues.emplace_back(new VString("Ärger über Öl, 5 € 😀"));
    outValues.emplace_back(new VString(std::string(100000, 'x')));
    outValues.emplace_back(new VBlobWithPtr("\x89PNG", 4));
    outValues.emplace_back(new VBlobWithPtr(bytes, sizeof(bytes)));
    outValues.emplace_back(new VString("{\"a\":[1,2],\"b\":\"c\"}"));
    outValues.emplace_back(new VString("0123456789ABCDEF0123456789ABCDEF"));
    outValues.emplace_back(new VLong(7));
}

// A base created from an XML description (tests/data), with a data file and one context.
class EngineFixture : public ::testing::Test {
protected:
    void OpenFromXML(const char* inXMLName)
    {
        VValueBag* bag = new VValueBag;
        ASSERT_EQ(VE_OK, LoadBagFromXMLFile(FileRef(DataPath(inXMLName)), VString("base"), *bag));
        fManager.reset(CDBZqManager::RetainManager(nullptr));
        VError err = VE_OK;
        fBase.reset(fManager->CreateBase(FileRef(fFolder.File("test.zqs")), 0, nullptr, bag, &err));
        bag->Release();
        ASSERT_EQ(VE_OK, err);
        ASSERT_TRUE(fBase);
        ASSERT_EQ(VE_OK, fBase->CreateDataFile(FileRef(fFolder.File("test.zqd")), 0));
        fContext.reset(fManager->NewContext(nullptr, false));
        fBC.reset(fContext->NewBaseContext(fBase.get()));
    }

    // Closes and opens the base again: what is read next comes from the files.
    void Reopen()
    {
        VError err = VE_OK;
        fTables.clear();
        fBC.reset();
        fBase->Close();
        fBase.reset(fManager->OpenBase(FileRef(fFolder.File("test.zqs")), 0, true, &err));
        ASSERT_TRUE(fBase);
        ASSERT_EQ(VE_OK, fBase->OpenDataFile(FileRef(fFolder.File("test.zqd")), 0, true));
        fBC.reset(fContext->NewBaseContext(fBase.get()));
    }

    CDBZqTable* Table(const char* inName)
    {
        fTables.emplace_back(new Ref<CDBZqTable>(fBase->RetainTableByName(VString(inName))));
        return fTables.back()->get();
    }

    // Saves a new record with text, long and real values (nulls where the pointer is null).
    qov::sLONG8 AddPerson(CDBZqTable* inTable, const char* inName, const qov::sLONG* inAge, const char* inCity = nullptr)
    {
        VError err;
        Ref<CDBZqRecord> rec(inTable->NewRecord(&err, fBC.get()));
        if (inName)
            rec->SetFieldValue(2, VString(inName));
        if (inAge)
            rec->SetFieldValue(3, VLong(*inAge));
        if (inCity)
            rec->SetFieldValue(4, VString(inCity));
        EXPECT_EQ(VE_OK, rec->Save());
        return rec->GetID();
    }

    // Saves two records of "Everything" (alltypes.xml): one with every value, one with nulls
    // everywhere but field 15, which may not be null.
    void SaveFullAndNullRecords(CDBZqTable* inTable, const std::vector<std::unique_ptr<VValueSingle>>& inValues,
                                qov::sLONG8& outFullID, qov::sLONG8& outNullID)
    {
        VError err;
        Ref<CDBZqRecord> rec(inTable->NewRecord(&err, fBC.get()));
        for (size_t i = 0; i < inValues.size(); ++i)
            ASSERT_EQ(VE_OK, rec->SetFieldValue(qov::sLONG(i + 1), *inValues[i]));
        ASSERT_EQ(VE_OK, rec->Save());
        outFullID = rec->GetID();
        Ref<CDBZqRecord> empty(inTable->NewRecord(&err, fBC.get()));
        empty->SetFieldValue(15, VLong(0));
        ASSERT_EQ(VE_OK, empty->Save());
        outNullID = empty->GetID();
    }

    // The record holds the values in fields 1, 2 … (none of them null).
    void ExpectValues(CDBZqRecord* inRecord, const std::vector<std::unique_ptr<VValueSingle>>& inValues,
                      const char* inWhen)
    {
        ASSERT_NE(nullptr, inRecord) << inWhen;
        for (size_t i = 0; i < inValues.size(); ++i) {
            const VValueSingle* v = inRecord->GetFieldValue(qov::sLONG(i + 1));
            ASSERT_NE(nullptr, v) << inWhen << ", field " << i + 1;
            EXPECT_FALSE(v->IsNull()) << inWhen << ", field " << i + 1;
            EXPECT_TRUE(v->EqualTo(*inValues[i], true)) << inWhen << ", field " << i + 1;
        }
    }

    // Fields 1 to 14 of the record are null.
    void ExpectNullRecord(CDBZqTable* inTable, qov::sLONG8 inID)
    {
        VError err;
        Ref<CDBZqRecord> nulls(inTable->LoadRecord(inID, false, fBC.get(), &err));
        ASSERT_TRUE(nulls);
        for (qov::sLONG f = 1; f <= 14; ++f)
            EXPECT_TRUE(nulls->IsNull(f)) << "field " << f;
    }

    struct PersonRow {
        const char* name;
        qov::sLONG age;
        bool hasAge;
        const char* city;
        const char* notes;
    };
    // People with accents, cases, nulls and shared values, numbered 1 to 7 in this order.
    static std::vector<PersonRow> SamplePeople()
    {
        return {
            {"Émile", 10, true, "Paris", "a red apple"},      // 1
            {"emile", 40, true, nullptr, "green pear"},       // 2
            {"Emily", 25, true, "Rome", "Apples and pears"},  // 3
            {"Zoë", 0, false, "Oslo", nullptr},               // 4
            {"zoe", 40, true, "Rome", "red"},                 // 5
            {"Anna", 35, true, "Paris", "applepie"},          // 6
            {nullptr, 50, true, "Oslo", nullptr},             // 7
        };
    }
    // Saves the rows as Person records (name, age, city, notes; null where not given).
    void AddPersonRows(CDBZqTable* inTable, const std::vector<PersonRow>& inRows)
    {
        for (const PersonRow& r : inRows) {
            VError err;
            Ref<CDBZqRecord> rec(inTable->NewRecord(&err, fBC.get()));
            if (r.name)
                rec->SetFieldValue(2, VString(r.name));
            if (r.hasAge)
                rec->SetFieldValue(3, VLong(r.age));
            if (r.city)
                rec->SetFieldValue(4, VString(r.city));
            if (r.notes)
                rec->SetFieldValue(5, VString(r.notes));
            ASSERT_EQ(VE_OK, rec->Save());
        }
    }

    TempFolder fFolder;
    Ref<CDBZqManager> fManager;
    Ref<CDBZqBase> fBase;
    Ref<CDBZqContext> fContext;
    Ref<CDBZqBaseContext> fBC;
    std::vector<std::unique_ptr<Ref<CDBZqTable>>> fTables;
};

}  // namespace dbzqtest
