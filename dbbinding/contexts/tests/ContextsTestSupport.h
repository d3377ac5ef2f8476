// A database made from a structure description in a temporary folder, and processes working in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>

#include "app/database/VZqDatabaseMethods.h"
#include "app/database/VZqDatabase_application.h"
#include "app/database/ZqParameters.h"
#include "app/tasks/VZqTask.h"
#include "dbbinding/contexts/VDBBaseContext.h"
#include "dbbinding/contexts/VDBRecord.h"
#include "dbbinding/contexts/VDBTableContext.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"

namespace contextstest {

// Creates the files from the description (the body of a "base" element) and opens them.
class DatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zq-contexts-XXXXXX";
        fFolder = mkdtemp(pattern);
        ASSERT_TRUE(qov::VXMLParser::Init());
    }
    void TearDown() override
    {
        CloseDatabase();
        qov::VXMLParser::DeInit();
        std::system(("rm -rf '" + fFolder + "'").c_str());
    }

    void MakeDatabase(const std::string& tables)
    {
        const std::string xml = "<base name=\"Test\">" + tables + "</base>";
        qov::VRefPtr<qov::VValueBag> bag(new qov::VValueBag, false);
        ASSERT_EQ(qov::VE_OK, qov::LoadBagFromXML(qov::VString(xml.c_str()), qov::VString("base"), *bag));
        ASSERT_EQ(qov::VE_OK, VZqDatabase_application::CreateFiles(*bag, *File("test.zqs"), *File("test.zqd")));
        OpenDatabase();
        // A sound parameters record, as the program's structures have: tables added later get
        // their entries in it.
        std::vector<uint8_t> parameters(size_t(ZqParam::kMinSize), 0);
        const int16_t magic = ZqParam::kMagic;
        std::memcpy(parameters.data(), &magic, sizeof magic);
        ASSERT_EQ(0, fDatabase->GetMethods()->GetResourceManager()->GetDBRes()->AddResData(
                             parameters.data(), qov::sLONG(parameters.size()), ZqParam::kType, 0, nullptr, nullptr, true));
    }

    void OpenDatabase()
    {
        qov::VError err = qov::VE_OK;
        fDatabase = VZqDatabase_application::Open(*File("test.zqs"), File("test.zqd").Get(), &err);
        ASSERT_NE(nullptr, fDatabase) << err;
        VZqDatabase_application::SetApplicationDatabase(fDatabase);
    }

    void CloseDatabase()
    {
        for (VDBBaseContext*& base : fBases)
            qov::ReleaseRefCountable(&base);
        fBases.clear();
        for (VZqTask*& task : fTasks)
            qov::ReleaseRefCountable(&task);
        fTasks.clear();
        if (fDatabase != nullptr) {
            VZqDatabase_application::SetApplicationDatabase(nullptr);
            qov::ReleaseRefCountable(&fDatabase);
        }
    }

    // A process of its own, with its own engine context, and its base context in the database.
    VDBBaseContext* NewProcess(int32_t number, const char* name)
    {
        fTasks.push_back(new VZqTask(qov::VTask::GetCurrent(), number, qov::VString(name)));
        fBases.push_back(fDatabase->CreateBaseContext(fTasks.back()));
        return fBases.back();
    }

    qov::VRefPtr<qov::VFile> File(const char* name) const
    {
        return qov::VRefPtr<qov::VFile>(new qov::VFile(qov::VString((fFolder + "/" + name).c_str()), qov::FPS_POSIX), false);
    }

    std::string fFolder;
    VZqDatabase_application* fDatabase = nullptr;
    std::vector<VZqTask*> fTasks;
    std::vector<VDBBaseContext*> fBases;
};

}  // namespace contextstest
