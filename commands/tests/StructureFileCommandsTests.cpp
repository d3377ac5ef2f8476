// "$GENERATE STRUCTURE FROM DATA": a method call writes the structure of a data file whose own is
// lost, and the data file opens with it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "commands/StructureFileCommands.h"
#include "commands/tests/CommandTestSupport.h"
#include "dbbinding/interface/tests/DatabaseStandIn.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/dbzq/CDBZqRecord.h"
#include "platform/dbzq/CDBZqTable.h"
#include "platform/dbzq/DBZqBagKeys.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"

namespace fs = std::filesystem;
using qov::VRefPtr;

namespace {

// The database of a structure opener: the name calls the command.
class OpenerDatabase : public VZqDatabaseStandIn {
public:
    ZqProjectMethodPatch GetProjectMethodPatch(const qov::VString& name) const override
    {
        return name.EqualToStringRaw(qov::VString("$GENERATE STRUCTURE FROM DATA")) ? &do_RebuildMissingStructure
                                                                                     : nullptr;
    }
};

VRefPtr<qov::VFile> File(const fs::path& inPath)
{
    return VRefPtr<qov::VFile>(new qov::VFile(qov::VString(inPath.string().c_str()), qov::FPS_POSIX),
                               VRefPtr<qov::VFile>::AdoptTag{});
}

class StructureFileCommandsTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        fFolder = fs::temp_directory_path() / ("zq_structure_commands_" + std::to_string(::getpid()));
        fs::remove_all(fFolder);
        fs::create_directories(fFolder);
        fDatabase = new OpenerDatabase;
        fContext->SetDatabase(fDatabase);
        fManager = VRefPtr<CDBZqManager>(CDBZqManager::RetainManager(nullptr), VRefPtr<CDBZqManager>::AdoptTag{});
    }
    void TearDown() override
    {
        fContext->SetDatabase(nullptr);
        fDatabase->Release();
        fs::remove_all(fFolder);
        CommandTest::TearDown();
    }
    // A data file holding one record of a table "Person" (Name, Age), its structure deleted.
    void MakeDataFileOfALostStructure()
    {
        VRefPtr<qov::VValueBag> description(new qov::VValueBag, VRefPtr<qov::VValueBag>::AdoptTag{});
        VRefPtr<qov::VValueBag> table(new qov::VValueBag, VRefPtr<qov::VValueBag>::AdoptTag{});
        DBZqBagKeys::name.Set(table.Get(), qov::VString("Person"));
        for (const auto& [name, type] : {std::pair{"Name", 10}, {"Age", 4}}) {
            VRefPtr<qov::VValueBag> field(new qov::VValueBag, VRefPtr<qov::VValueBag>::AdoptTag{});
            DBZqBagKeys::name.Set(field.Get(), qov::VString(name));
            field->SetLong(DBZqBagKeys::type, type);
            table->AddElement(DBZqBagKeys::field, field.Get());
        }
        description->AddElement(DBZqBagKeys::table, table.Get());
        qov::VError err = qov::VE_OK;
        VRefPtr<CDBZqBase> base(fManager->CreateBase(*File(fFolder / "Lost.zqs"), 0, nullptr, description.Get(), &err),
                                VRefPtr<CDBZqBase>::AdoptTag{});
        ASSERT_TRUE(base);
        ASSERT_EQ(base->CreateDataFile(*File(fFolder / "Lost.zqd"), 0), qov::VE_OK);
        {
            VRefPtr<CDBZqContext> context(fManager->NewContext(nullptr, false), VRefPtr<CDBZqContext>::AdoptTag{});
            VRefPtr<CDBZqBaseContext> baseContext(context->NewBaseContext(base.Get()),
                                                  VRefPtr<CDBZqBaseContext>::AdoptTag{});
            VRefPtr<CDBZqTable> person(base->RetainTableByName(qov::VString("Person")), VRefPtr<CDBZqTable>::AdoptTag{});
            ASSERT_TRUE(person);
            VRefPtr<CDBZqRecord> record(person->NewRecord(&err, baseContext.Get()), VRefPtr<CDBZqRecord>::AdoptTag{});
            ASSERT_TRUE(record);
            record->SetFieldValue(1, qov::VString("Ann"));
            record->SetFieldValue(2, qov::VLong(42));
            ASSERT_EQ(record->Save(), qov::VE_OK);
            fRecordID = record->GetID();
        }
        base->Close();
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(fFolder / (std::string("Lost.zqs") + suffix));
    }
    // The call as a method writes it, with paths in the system's style as the language gives them.
    std::string Call(const fs::path& inData, const fs::path& inStructure)
    {
        return "Execute Method(\"$GENERATE STRUCTURE FROM DATA\";vR;\"" + SystemPath(inData) + "\";\"" +
               SystemPath(inStructure) + "\")";
    }
    static std::string SystemPath(const fs::path& inPath)
    {
        return File(inPath)->GetPath().GetPath(qov::FPS_SYSTEM).ToUTF8();
    }

    fs::path fFolder;
    OpenerDatabase* fDatabase = nullptr;
    VRefPtr<CDBZqManager> fManager;
    qov::sLONG8 fRecordID = -1;
};

TEST_F(StructureFileCommandsTest, GeneratedStructureOpensTheDataFileWithItsRecords)
{
    MakeDataFileOfALostStructure();
    Run(Call(fFolder / "Lost.zqd", fFolder / "Found.zqs"));
    ASSERT_TRUE(fs::exists(fFolder / "Found.zqs"));

    qov::VError err = qov::VE_OK;
    VRefPtr<CDBZqBase> base(fManager->OpenBase(*File(fFolder / "Found.zqs"), 0, true, &err),
                            VRefPtr<CDBZqBase>::AdoptTag{});
    ASSERT_TRUE(base);
    ASSERT_EQ(base->OpenDataFile(*File(fFolder / "Lost.zqd"), 0, true), qov::VE_OK);
    VRefPtr<CDBZqContext> context(fManager->NewContext(nullptr, false), VRefPtr<CDBZqContext>::AdoptTag{});
    VRefPtr<CDBZqBaseContext> baseContext(context->NewBaseContext(base.Get()), VRefPtr<CDBZqBaseContext>::AdoptTag{});
    VRefPtr<CDBZqTable> table(base->RetainTableByName(qov::VString("Table_1")), VRefPtr<CDBZqTable>::AdoptTag{});
    ASSERT_TRUE(table);
    ASSERT_EQ(table->CountRecords(baseContext.Get()), 1);
    VRefPtr<CDBZqRecord> record(table->LoadRecord(fRecordID, false, baseContext.Get(), &err), VRefPtr<CDBZqRecord>::AdoptTag{});
    ASSERT_TRUE(record);
    qov::VString name;
    record->GetFieldValue(1)->GetString(name);
    EXPECT_EQ(name.ToUTF8(), "Ann");
    EXPECT_EQ(record->GetFieldValue(2)->GetLong8(), 42);
    base->Close();
}

TEST_F(StructureFileCommandsTest, AnExistingStructureIsNeverReplaced)
{
    MakeDataFileOfALostStructure();
    Run(Call(fFolder / "Lost.zqd", fFolder / "Free.zqs"));
    ASSERT_TRUE(fs::exists(fFolder / "Free.zqs"));
    const fs::path taken = fFolder / "Taken.zqs";
    { std::ofstream(taken) << "kept"; }
    Run(Call(fFolder / "Lost.zqd", taken));
    std::ifstream in(taken);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "kept");
}

}  // namespace
