// What the open database tells code descriptors: its identity, its project methods and its tables.
#include <gtest/gtest.h>

#include <cstring>

#include "app/database/VZqDatabase_application.h"
#include "app/database/VZqDatabaseMethods.h"
#include "app/database/tests/TestStructure.h"
#include "language/interpreter/VCodeDescriptor.h"
#include "language/interpreter/VMethodPath.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/values/VUUID.h"
#include "resources/methods/IMethodListDatabase.h"
#include "resources/methods/MethodListFormat.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/resman/CPseudoResManager.h"
#include "platform/fundo/files/VFile.h"

using namespace qov;

namespace {

// A structure whose stored method list holds "Compute totals" (id 12), opened as the database.
class CodeNames : public testing::Test, protected TestStructure {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateStructure("zq_codenames_"));
        // The table "Invoices", created in the structure beside the method list.
        VRefPtr<VValueBag> description(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        description->SetString(DBZqBagKeys::name, VString("Base"));
        VRefPtr<VValueBag> table(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        table->SetString(DBZqBagKeys::name, VString("Invoices"));
        VRefPtr<VValueBag> field(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        field->SetString(DBZqBagKeys::name, VString("Total"));
        field->SetLong(DBZqBagKeys::type, 6);
        table->AddElement(DBZqBagKeys::field, field.Get());
        description->AddElement(DBZqBagKeys::table, table.Get());
        fContainer->Close(true);
        fBase->Close();
        fBase->Release();
        std::filesystem::remove(fFolder / "Base.zqs");
        VError created = VE_OK;
        fBase = fEngine->CreateBase(*fFile, 0, nullptr, description.Get(), &created);
        ASSERT_NE(fBase, nullptr) << ERRCODE_FROM_VERROR(created);
        fContainer = fManager.OpenDBZq(fFile, fBase, false);
        ASSERT_NE(fContainer, nullptr);
        fManager.AddResFile(fContainer);
        fManager.SetDBResFalse(fContainer);
        fContainer->AddResHandle(VMethodList_resource::CreateNewMethodListResourceHandle(), kMethodListType, 0,
                                 nullptr, true);
        fLister.fResources = &fManager;
        {
            std::unique_ptr<VMethodList_resource> list(VMethodList_resource::LoadProjectMethodList(&fLister, 0));
            ASSERT_NE(list, nullptr);
            procrec record;
            std::memset(&record, 0, sizeof(record));
            const char* name = "Compute totals";
            record.name[0] = uint8_t(std::strlen(name));
            std::memcpy(record.name + 1, name, record.name[0]);
            ASSERT_TRUE(list->AddMethodWithLegacyInfo(12, record, nullptr));
        }
        fBase->GetUUID(fUUID);
        fContainer->Close(true);
        fContainer = nullptr;
        fBase->Close();
        fBase->Release();
        fBase = nullptr;
        VError err = VE_OK;
        fDatabase = VZqDatabase_application::Open(*fFile, nullptr, &err);
        ASSERT_NE(fDatabase, nullptr) << ERRCODE_FROM_VERROR(err);
    }
    void TearDown() override
    {
        if (fDatabase != nullptr)
            fDatabase->Release();
        DisposeStructure();
    }


    TestMethodListOwner fLister;   // the method list's owner while the test writes it
    VUUID fUUID;
    VZqDatabase_application* fDatabase = nullptr;
};

TEST_F(CodeNames, AProjectMethodDescriptorTakesItsNameAndPathFromTheStructure)
{
    VProjectMethodDesc stored(fDatabase, 12);
    ASSERT_TRUE(stored.Validate());
    VString text;
    stored.GetMethodName(text);
    EXPECT_EQ(text.ToUTF8(), "Compute totals");
    stored.GetLabelString(text, true);
    EXPECT_EQ(text.ToUTF8(), "Compute totals");
    VMethodPath path;
    ASSERT_TRUE(stored.GetMethodPath(path));
    VMethodPath expected;
    expected.InitFromProjectMethod(VString("Compute totals"));
    EXPECT_EQ(path.GetPathText().ToUTF8(), expected.GetPathText().ToUTF8());

    // An id the list does not hold names nothing.
    VProjectMethodDesc missing(fDatabase, 13);
    EXPECT_FALSE(missing.Validate());
    EXPECT_FALSE(missing.GetMethodPath(path));
    missing.GetLabelString(text, false);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(CodeNames, IdentityAndTables)
{
    VString id, expected;
    fDatabase->GetID(id);
    fUUID.GetString(expected);
    EXPECT_FALSE(id.IsEmpty());
    EXPECT_EQ(id.ToUTF8(), expected.ToUTF8());
    EXPECT_EQ(fDatabase->FindDatabaseWithID(id), fDatabase);
    EXPECT_EQ(fDatabase->FindDatabaseWithID(VString("elsewhere")), nullptr);
    VString name;
    fDatabase->GetName(name);
    EXPECT_EQ(name.ToUTF8(), "Base");
    EXPECT_TRUE(fDatabase->IsHostDatabase());

    // Tables by number, plain and in brackets; none for 0 or a number past the last.
    const int16_t invoices = fDatabase->FindTableByName(VString("Invoices"));
    ASSERT_GT(invoices, 0);
    ASSERT_TRUE(fDatabase->GetTableName(invoices, false, name));
    EXPECT_EQ(name.ToUTF8(), "Invoices");
    ASSERT_TRUE(fDatabase->GetTableName(invoices, true, name));
    EXPECT_EQ(name.ToUTF8(), "[Invoices]");
    EXPECT_FALSE(fDatabase->GetTableName(0, true, name));
    EXPECT_FALSE(fDatabase->GetTableName(int16_t(fDatabase->GetLastTableNo() + 1), false, name));
    EXPECT_TRUE(name.IsEmpty());
    // No form or trigger yet.
    VZqDatabase::FormInfo form;
    EXPECT_FALSE(fDatabase->GetFormInfo(0, 1, VString(), form));
    EXPECT_EQ(fDatabase->GetTriggerMethodID(1), 0);
}

}  // namespace

TEST_F(CodeNames, TheStructuresResourcesOpenWithItsCustomFileAndAreTheCurrentFile)
{
    fDatabase->Release();
    fDatabase = nullptr;
    std::unique_ptr<VZqDatabaseMethods> methods(VZqDatabaseMethods::Open(*fFile, nullptr, false, VString("Base"), true));
    ASSERT_NE(methods, nullptr);
    CPseudoResManager* manager = methods->GetResourceManager();
    CPseudoResContainer* structure = manager->GetDBRes();
    ASSERT_NE(structure, nullptr);
    EXPECT_EQ(manager->GetCurFile(), structure);
    // The custom container is there before anything was written to it, and no file yet.
    ASSERT_NE(structure->GetSubContainer(), nullptr);
    VFilePath custom = fFile->GetPath();
    custom.SetExtension(VString("ZqA"));
    VRefPtr<VFile> customFile(new VFile(custom), VRefPtr<VFile>::AdoptTag{});
    EXPECT_FALSE(customFile->Exists());
}

TEST_F(CodeNames, AnEditOfTheMethodListOutdatesCompiledCode)
{
    // What the method list calls after each edit: the stored source stamp moves, so no compiled
    // code matches it any more. A structure opened read-only keeps its stamp.
    fDatabase->Release();
    fDatabase = nullptr;
    auto storedStamp = [&] {
        VError err = VE_OK;
        CDBZqBase* base = fEngine->OpenBase(*fFile, 0, false, &err);
        EXPECT_NE(base, nullptr);
        if (base == nullptr)
            return qov::uLONG(0);
        VRefPtr<VValueBag> bag(base->RetainExtraProperties(), VRefPtr<VValueBag>::AdoptTag{});
        qov::uLONG stamp = DBZqBagKeys::source_code_stamp.Get(bag.Get());
        base->Close();
        base->Release();
        return stamp;
    };
    const qov::uLONG before = storedStamp();
    {
        std::unique_ptr<VZqDatabaseMethods> methods(VZqDatabaseMethods::Open(*fFile, nullptr, true, VString("Base"), true));
        ASSERT_NE(methods, nullptr);
        methods->InvalidateCompiledCode();
    }
    EXPECT_EQ(storedStamp(), before);
    {
        std::unique_ptr<VZqDatabaseMethods> methods(VZqDatabaseMethods::Open(*fFile, nullptr, false, VString("Base"), true));
        ASSERT_NE(methods, nullptr);
        methods->InvalidateCompiledCode();
    }
    const qov::uLONG after = storedStamp();
    EXPECT_NE(after, before);
    EXPECT_NE(after, 0u);
}
