// Project methods kept in a structure file: the method list and tokens of its resources, found by
// the database and called by name from method text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqWorkerParameters.h"
#include "app/tasks/VZqTask.h"
#include "app/tasks/VZqWorker.h"
#include "dbbinding/interface/VDBLanguageContext.h"
#include "app/database/VZqDatabase_application.h"
#include "language/syntax/VZqTokens.h"
#include "language/values/LanguageValue.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "resources/methods/MethodListFormat.h"
#include "resources/methods/VMethodInfo_resource.h"
#include "resources/methods/VMethodList_resource.h"
#include "resources/resman/CPseudoResContainer.h"
#include "tools/zqlang/ZqLangHarness.h"

namespace {

class StructureMethodsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zq-methods-XXXXXX";
        fFolder = mkdtemp(pattern);
        qov::VRefPtr<qov::VValueBag> description(new qov::VValueBag, false);
        ASSERT_EQ(qov::VE_OK, VZqDatabase_application::CreateFiles(*description, *File("m.zqs"), *File("m.zqd")));
        // A new structure has an empty method list.
        VZqDatabase_application* database = Open();
        ASSERT_NE(nullptr, database->GetMethods());
        EXPECT_EQ(nullptr, database->GetMethods()->GetMethodList());
        ASSERT_EQ(kResOK, database->GetMethods()->GetResourceManager()->GetDBRes()->AddResHandle(
                                  VMethodList_resource::CreateNewMethodListResourceHandle(), kMethodListType, 0,
                                  nullptr, true));
        database->Release();
    }
    void TearDown() override { std::system(("rm -rf '" + fFolder + "'").c_str()); }

    qov::VRefPtr<qov::VFile> File(const char* name) const
    {
        return qov::VRefPtr<qov::VFile>(new qov::VFile(qov::VString((fFolder + "/" + name).c_str()), qov::FPS_POSIX),
                                        false);
    }
    VZqDatabase_application* Open()
    {
        qov::VError err = qov::VE_OK;
        VZqDatabase_application* database = VZqDatabase_application::Open(*File("m.zqs"), File("m.zqd").Get(), &err);
        EXPECT_NE(nullptr, database) << err;
        return database;
    }
    // Stores a method: its record in the list and its tokens under the same id.
    static void Store(VZqDatabaseMethods* methods, const char* name, int32_t id, const char* text,
                      bool trashed = false)
    {
        procrec record{};
        record.trashed = trashed ? 1 : 0;
        record.name[0] = uint8_t(std::strlen(name));
        std::memcpy(record.name + 1, name, record.name[0]);
        record.id = id;
        ASSERT_TRUE(methods->GetMethodList()->AddMethodWithLegacyInfo(id, record, nullptr));
        int16_t error = 0;
        VZqTokens* tokens = VZqTokens::CreateTokens(static_cast<VDBZqTableProxy*>(nullptr), qov::VString(text), &error);
        ASSERT_NE(nullptr, tokens) << error;
        std::vector<uint8_t> packed;
        ASSERT_TRUE(tokens->Pack(packed, methods->WithUnicodeTokens(), false));
        tokens->Release();
        ASSERT_EQ(kResOK, methods->GetResourceManager()->GetDBRes()->AddResData(
                                  packed.data(), qov::sLONG(packed.size()), kMethodTokensType, id, nullptr, nullptr,
                                  true));
    }

    std::string fFolder;
};

TEST_F(StructureMethodsTest, AMethodOfTheStructureRunsByName)
{
    std::ostringstream out, err;
    {
        VZqDatabase_application* database = Open();
        ASSERT_NE(nullptr, database);
        zqlang::VZqLangSession session(ZQ_RESOURCES_DIR, out, err, database);
        ASSERT_TRUE(session.IsReady());
        VZqDatabaseMethods* methods = database->GetMethods();
        ASSERT_NE(nullptr, methods->GetMethodList());
        Store(methods, "Greet", 7, "vGreeting:=\"hello \"+$1");

        VMethodInfo_resource* info = database->RetainRunnableMethodInfo(qov::VString("Greet"));
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(7, info->GetID());
        info->Release();
        EXPECT_EQ(nullptr, database->RetainRunnableMethodInfo(qov::VString("Missing")));
        struct Case {
            int32_t id;
            bool found;
            int16_t error;
        } cases[] = {{7, true, 0}, {8, false, -5}, {0, false, 0}};
        for (const Case& c : cases) {
            int16_t error = 99;
            VZqTokens* tokens = database->LoadTokens(c.id, &error);
            EXPECT_EQ(c.found, tokens != nullptr) << c.id;
            EXPECT_EQ(c.error, error) << c.id;
            if (tokens != nullptr) {
                EXPECT_EQ(1, tokens->GetCount());
                tokens->Release();
            }
        }
        qov::VErrorTaskContext::GetCurrent().FlushLastContext();

        EXPECT_EQ(0, session.Run("Greet(\"Ann\")\n_Print(vGreeting)", nullptr)) << err.str();
        database->Release();
    }
    EXPECT_EQ("hello Ann\n", out.str());
}

// A method of the list runs by its info: the tokens come from the structure, the arguments and
// result pass through the parameter array, process variables it sets stay set.
TEST_F(StructureMethodsTest, AMethodRunsByItsMethodInfo)
{
    std::ostringstream out, err;
    VZqDatabase_application* database = Open();
    ASSERT_NE(nullptr, database);
    {
        zqlang::VZqLangSession session(ZQ_RESOURCES_DIR, out, err, database);
        ASSERT_TRUE(session.IsReady());
        VDBLanguageContext* context = session.GetContext();
        ASSERT_NE(nullptr, context);
        VZqDatabaseMethods* methods = database->GetMethods();
        Store(methods, "Twice", 3, "$0:=$1*2\rvSeen:=$1");
        Store(methods, "Gone", 4, "vSeen:=-1", true);
        Store(methods, "Empty", 5, "vSeen:=-2");
        ASSERT_EQ(kResOK, methods->GetResourceManager()->GetDBRes()->RemoveResource(kMethodTokensType, 5));

        VMethodInfo_resource* twice = database->RetainRunnableMethodInfo(qov::VString("Twice"));
        ASSERT_NE(nullptr, twice);
        champvar params[2]{};
        params[1].typ = kCV_Real;
        params[1].real = 21;
        EXPECT_EQ(0, context->ExecuteProjectMethod(twice, 1, params)) << err.str();
        EXPECT_EQ(kCV_Real, params[0].typ);
        EXPECT_EQ(42.0, params[0].real);
        std::string seen;
        ASSERT_TRUE(session.Eval("String(vSeen)", seen));
        EXPECT_EQ("21", seen);
        twice->Release();

        // No info, a trashed method and one whose tokens are gone: nothing runs, the process
        // error is the method's.
        VMethodInfo_resource* gone = database->RetainRunnableMethodInfo(qov::VString("Gone"));
        VMethodInfo_resource* empty = database->RetainRunnableMethodInfo(qov::VString("Empty"));
        ASSERT_NE(nullptr, gone);
        ASSERT_NE(nullptr, empty);
        for (const VMethodInfo_resource* info : {static_cast<VMethodInfo_resource*>(nullptr), gone, empty}) {
            context->SetError(0);
            EXPECT_EQ(-10508, context->ExecuteProjectMethod(info, -1, nullptr));
            EXPECT_EQ(-10508, context->GetError());
            qov::VErrorTaskContext::GetCurrent().FlushLastContext();
        }
        context->SetError(0);
        ASSERT_TRUE(session.Eval("String(vSeen)", seen)) << err.str();
        EXPECT_EQ("21", seen);
        gone->Release();
        empty->Release();
    }
    database->Release();
}

// Database methods run by slot: the structure's list gives each slot a method id (0: none), read
// when the database opens; whatever runs or not, the context's error is reset first.
TEST_F(StructureMethodsTest, DatabaseMethodsRunByTheirSlot)
{
    {
        std::ostringstream out, err;
        VZqDatabase_application* database = Open();
        ASSERT_NE(nullptr, database);
        zqlang::VZqLangSession session(ZQ_RESOURCES_DIR, out, err, database);
        ASSERT_TRUE(session.IsReady());
        VZqDatabaseMethods* methods = database->GetMethods();
        Store(methods, "Boot", 7, "vSeen:=vSeen+1");
        Store(methods, "Broken", 9, "vSeen:=-1");
        ASSERT_EQ(kResOK, methods->GetResourceManager()->GetDBRes()->RemoveResource(kMethodTokensType, 9));
        // Slots 1 to 4 and two trailing bytes that make no slot.
        const int32_t ids[] = {7, 0, 9, 7};
        std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(ids), reinterpret_cast<const uint8_t*>(ids) + sizeof ids);
        bytes.insert(bytes.end(), {1, 2});
        ASSERT_EQ(kResOK, methods->GetResourceManager()->GetDBRes()->AddResData(
                                  bytes.data(), qov::sLONG(bytes.size()), qov::FourCC("DBPR"), 0, nullptr, nullptr, true));
        database->Release();
    }
    std::ostringstream out, err;
    VZqDatabase_application* database = Open();
    ASSERT_NE(nullptr, database);
    {
        zqlang::VZqLangSession session(ZQ_RESOURCES_DIR, out, err, database);
        ASSERT_TRUE(session.IsReady());
        VDBLanguageContext* context = session.GetContext();
        EXPECT_EQ(1, database->GetDatabaseMethodIndex(7));
        EXPECT_EQ(0, database->GetDatabaseMethodIndex(8));
        EXPECT_EQ(9, database->GetDatabaseMethodID(3));
        struct Case {
            int16_t slot;
            int16_t result;
            int ran;   // runs of "Boot"
        } cases[] = {{1, 0, 1}, {4, 0, 1}, {2, 0, 0}, {0, 0, 0}, {5, 0, 0}, {17, 0, 0}, {3, -10508, 0}};
        for (const Case& c : cases) {
            ASSERT_EQ(0, session.Run("vSeen:=0", nullptr));
            context->SetError(5);
            EXPECT_EQ(c.slot >= 1 && c.slot <= 4 && c.slot != 2, database->IsDatabaseMethodDefined(c.slot)) << c.slot;
            EXPECT_EQ(c.result, database->ExecuteDatabaseMethod(context, c.slot, -1, nullptr)) << c.slot;
            EXPECT_EQ(c.result, context->GetError()) << c.slot;
            qov::VErrorTaskContext::GetCurrent().FlushLastContext();
            context->SetError(0);
            std::string seen;
            ASSERT_TRUE(session.Eval("String(vSeen)", seen)) << err.str();
            EXPECT_EQ(std::to_string(c.ran), seen) << c.slot;
        }
    }
    database->Release();
}

// A worker's message calls its method with the values after $0 as parameters and leaves the
// result in $0 for the caller.
TEST_F(StructureMethodsTest, AWorkerMessagePassesItsParameters)
{
    std::ostringstream out, err;
    VZqDatabase_application* database = Open();
    ASSERT_NE(nullptr, database);
    {
        zqlang::VZqLangSession session(ZQ_RESOURCES_DIR, out, err, database);
        ASSERT_TRUE(session.IsReady());
        Store(database->GetMethods(), "Twice", 3, "$0:=$1*2");
        VZqDatabase_application::SetApplicationDatabase(database);
        ASSERT_TRUE(database->Init_LanguageContexts(GetCurrentZqTask()));
        VLanguageParameterList list(2);
        list.SetLong(1, 21);
        qov::VRefPtr<VZqWorkerParameters> parameters(new VZqWorkerParameters(list), false);
        EXPECT_EQ(0, list.GetCount());
        qov::VRefPtr<VZqWorkerMessage> message(
                VZqWorkerMessage::CreateProjectMethodMessage(qov::VString("Twice"), parameters.Get(), false), false);
        EXPECT_EQ(0, VZqDatabase_application::ExecuteWorkerMessage(*message)) << err.str();
        EXPECT_EQ(42, parameters->GetValues().GetLong(0));
        database->DeInit_LanguageContexts(GetCurrentZqTask());
        VZqDatabase_application::SetApplicationDatabase(nullptr);
    }
    database->Release();
}

}  // namespace
