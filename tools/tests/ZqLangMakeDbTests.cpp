// A database made from a description with its methods: the method list, the database methods
// "On Startup" and "On Exit" in their slots, and a sound parameters record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/ZqParameters.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/resman/CPseudoResContainer.h"
#include "tools/zqlang/ZqLangHarness.h"

namespace {

TEST(ZqLangMakeDb, MethodsBecomeDatabaseMethodsByName)
{
    char pattern[] = "/tmp/zq-makedb-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    std::system(("mkdir -p '" + folder + "/Methods'").c_str());
    std::ofstream(folder + "/Base.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<base name=\"Base\"/>\n";
    for (const char* name : {"Helper", "On Exit", "On Startup"})
        std::ofstream(folder + "/Methods/" + name + ".zq") << "$a:=1\n";
    std::ostringstream err;
    std::string structure, data;
    ASSERT_TRUE(zqlang::MakeDatabase(folder + "/Base.xml", folder, structure, data, err)) << err.str();
    ASSERT_TRUE(zqlang::StoreMethods(ZQ_RESOURCES_DIR, folder + "/Methods", structure, data, err)) << err.str();

    VZqDatabase_application* database = zqlang::OpenDatabase(structure, data, err);
    ASSERT_NE(database, nullptr) << err.str();
    // Methods are numbered in name order: Helper 1, On Exit 2, On Startup 3.
    EXPECT_EQ(database->GetDatabaseMethodID(1), 3);
    EXPECT_EQ(database->GetDatabaseMethodID(2), 0);
    EXPECT_EQ(database->GetDatabaseMethodID(3), 2);
    EXPECT_EQ(database->GetDatabaseMethodIndex(1), 0);
    qov::VBlobWithPtr record;
    bool swapped = false;
    ASSERT_EQ(database->GetMethods()->GetResourceManager()->GetDBRes()->GetResBlob(ZqParam::kType, 0, true, record,
                                                                                    &swapped),
              0);
    ASSERT_GE(record.GetSize(), size_t(ZqParam::kMinSize));
    int16_t magic = 0;
    std::memcpy(&magic, record.GetDataPtr(), 2);
    EXPECT_EQ(magic, ZqParam::kMagic);
    database->Release();
    std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace
