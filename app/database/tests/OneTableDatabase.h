// A structure of one table (T with a text field F) and its data file made at a path, then opened
// as the application's kind of database.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/database/VZqDatabase_application.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/files/VFile.h"
#include "platform/markon/xml/VValueBagXML.h"
#include "platform/markon/xml/VXMLParser.h"

// The data file is "<structure's name>.zqd" beside it. Null (with a test failure) when the files
// cannot be made or opened. inKey is what the table states of its primary key (its elements).
inline VZqDatabase_application* CreateAndOpenOneTableDatabase(const std::filesystem::path& inStructure,
                                                              const char* inKey = "")
{
    using namespace qov;
    std::filesystem::create_directories(inStructure.parent_path());
    VXMLParser::Init();
    VRefPtr<VValueBag> description(new VValueBag, false);
    const std::string xml = std::string("<base name=\"B\"><table name=\"T\" id=\"1\"><field name=\"F\" id=\"1\" "
                                        "type=\"10\" limiting_length=\"20\"/>") +
                            inKey + "</table></base>";
    EXPECT_EQ(LoadBagFromXML(VString(xml.c_str()), VString("base"), *description), VE_OK);
    VXMLParser::DeInit();
    std::filesystem::path dataPath = inStructure;
    dataPath.replace_extension(".zqd");
    VRefPtr<VFile> structure(new VFile(VString(inStructure.string()), FPS_POSIX), false);
    VRefPtr<VFile> data(new VFile(VString(dataPath.string()), FPS_POSIX), false);
    EXPECT_EQ(VZqDatabase_application::CreateFiles(*description, *structure, *data), VE_OK);
    VError err = VE_OK;
    VZqDatabase_application* database = VZqDatabase_application::Open(*structure, data.Get(), &err);
    EXPECT_NE(database, nullptr);
    return database;
}
