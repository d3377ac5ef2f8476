// Object libraries: the versions of parameters records they accept, the table count the record
// must agree with (grown and written back when short), table numbers with gaps, names and the
// resource file beside them.
#include <gtest/gtest.h>

#include "app/database/tests/TempFolderTest.h"

#include <filesystem>
#include <fstream>

#include "app/database/VZqDatabase_Library.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/ZqParameters.h"
#include "app/database/ZqStructureFiles.h"
#include "platform/carbon/LegacyHandles.h"
#include "platform/dbzq/CDBZqManager.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/strings/VString.h"
#include "resources/resman/CPseudoResContainer.h"
#include "resources/resman/CPseudoResDBZq.h"
#include "resources/resman/CPseudoResManager.h"

using namespace qov;
namespace fs = std::filesystem;

namespace {

class LibraryTest : public TempFolderTest {
protected:
    LibraryTest() : TempFolderTest("zq_library_") {}
    // A library file with tables of the given ids.
    VRefPtr<VFile> MakeLibrary(const std::string& inName, std::initializer_list<int> inTables)
    {
        std::ofstream definition(fFolder / "def.xml");
        definition << "<base name=\"Lib\">";
        for (int id : inTables)
            definition << "<table name=\"T" << id << "\" id=\"" << id << "\"><field name=\"F\" id=\"1\" type=\"10\" "
                       << "limiting_length=\"10\"/></table>";
        definition << "</base>";
        definition.close();
        VRefPtr<VFile> file = File(inName);
        EXPECT_TRUE(CreateDatabaseStructureFromDefinition(*file, File("def.xml").Get(), nullptr, 0));
        return file;
    }
    // Changes the parameters record of a closed library; answers its size after the change.
    template <typename Change>
    sLONG EditParam(const VFile& inFile, Change inChange)
    {
        CDBZqManager* engine = CDBZqManager::RetainManager(nullptr);
        VError err = VE_OK;
        CDBZqBase* base = engine->OpenBase(inFile, 0, true, &err);
        engine->Release();
        if (base == nullptr)
            return -1;
        sLONG size = -1;
        {
            CPseudoResManager manager;
            VRefPtr<VFile> file(new VFile(inFile.GetPath()), false);
            CPseudoResDBZq* container = manager.OpenDBZq(file.Get(), base, false);
            sWORD resErr = 0;
            if (Handle param = container != nullptr ? container->GetRes(ZqParam::kType, 0, &resErr) : nullptr) {
                inChange(param);
                container->WriteResource(param);
                size = GetHandleSize(param);
            }
            if (container != nullptr)
                container->Close(true);
        }
        base->Close();
        base->Release();
        return size;
    }

};

TEST_F(LibraryTest, ParametersRecordVersions)
{
    VRefPtr<VFile> file = MakeLibrary("lib.zqIL", {1});
    StErrorContextInstaller silent(false);
    for (sLONG version : {16, 17, 24, 25}) {
        EditParam(*file, [&](Handle param) { ZqParam::SetVersion(param, version); });
        VZqDatabase_Library* library = VZqDatabase_Library::Open(file.Get(), false);
        EXPECT_EQ(library != nullptr, version == 17 || version == 24) << version;
        ReleaseRefCountable(&library);
    }
}

TEST_F(LibraryTest, TheRecordAgreesWithTheTablesItHolds)
{
    VRefPtr<VFile> file = MakeLibrary("lib.zqIL", {1, 2, 3});
    // The new record describes no table: it grows to describe the three and is written back.
    VZqDatabase_Library* library = VZqDatabase_Library::Open(file.Get(), false);
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(library->IsStructureWritable());
    EXPECT_EQ(library->GetLastTableNo(), 3);
    EXPECT_EQ(GetHandleSize(library->GetParam()), 94 + 24 * 3);
    ReleaseRefCountable(&library);
    sWORD count = -1;
    EXPECT_EQ(EditParam(*file, [&](Handle param) { count = ZqParam::GetTableCount(param); }), 94 + 24 * 3);
    EXPECT_EQ(count, 3);

    // A record that lists more tables than the library holds is refused.
    EditParam(*file, [](Handle param) { ZqParam::SetTableCount(param, 5); });
    StErrorContextInstaller silent(false);
    EXPECT_EQ(VZqDatabase_Library::Open(file.Get(), false), nullptr);
}

TEST_F(LibraryTest, TableNumbersNamesAndResources)
{
    VRefPtr<VFile> file = MakeLibrary("Objects.zqIL", {2, 3});
    VZqDatabase_Library* library = VZqDatabase_Library::Open(file.Get(), true);
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(library->IsStructureWritable());   // asked read-only
    EXPECT_EQ(library->GetCritHandle(1), nullptr);
    EXPECT_NE(library->GetCritHandle(2), nullptr);
    EXPECT_EQ(library->GetNextTableNo(0), 2);
    EXPECT_EQ(library->GetNextTableNo(2), 3);
    EXPECT_EQ(library->GetNextTableNo(3), 0);
    VString name, id;
    library->GetName(name);
    library->GetID(id);
    EXPECT_EQ(name.ToUTF8(), "Objects");
    EXPECT_EQ(id.ToUTF8(), "Objects.zqIL");
    EXPECT_NE(library->GetMethods(), nullptr);
    EXPECT_NE(library->GetSettings(), nullptr);
    ReleaseRefCountable(&library);

    // A resource file beside the library that cannot be read: the library does not open.
    std::ofstream(fFolder / "Objects.RSR") << "not a resource map";
    StErrorContextInstaller silent(false);
    EXPECT_EQ(VZqDatabase_Library::Open(file.Get(), false), nullptr);
}

}  // namespace

namespace {

// Components: structures a host database loads beside itself.
TEST_F(LibraryTest, ComponentsOfKnownVersionsLoadUnderTheirFileName)
{
    VRefPtr<VFile> hostFile = MakeLibrary("Host.zqs", {1});
    VError err = VE_OK;
    VZqDatabase_application* host = VZqDatabase_application::Open(*hostFile, nullptr, &err);
    ASSERT_NE(host, nullptr);
    StErrorContextInstaller silent(false);
    int loaded = 0;
    for (sLONG version : {16, 17, 24, 25}) {
        const std::string name = "Comp" + std::to_string(version) + ".ZqB";
        VRefPtr<VFile> component = MakeLibrary(name, {1});
        EditParam(*component, [&](Handle param) { ZqParam::SetVersion(param, version); });
        const bool accepted = version == 17 || version == 24;
        EXPECT_EQ(host->_LoadOneComponent(kZqFolder_DatabaseComponents, component.Get()), accepted) << version;
        if (accepted) {
            VZqDatabase_application* loadedComponent = host->GetComponent(++loaded);
            ASSERT_NE(loadedComponent, nullptr);
            VString withExtension;
            loadedComponent->GetName(withExtension, false);
            EXPECT_EQ(withExtension.ToUTF8(), "Comp" + std::to_string(version));
        }
    }
    EXPECT_EQ(host->CountComponents(), 2);
    host->Release();
}

}  // namespace
