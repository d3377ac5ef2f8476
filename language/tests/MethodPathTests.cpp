// Method paths: parsing by kind, building back, escaping and the database method names.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "language/interpreter/VMethodPath.h"

namespace {

std::string PathOf(const VMethodPath& path)
{
    qov::VString text;
    path.GetPath(text);
    return text.ToUTF8();
}

}  // namespace

TEST(MethodPath, ParsesByKind)
{
    const struct {
        const char* text;
        int32_t kind;
        const char* name;
        const char* table;
        const char* object;
    } cases[] = {
            {"myMethod", 1, "myMethod", "", ""},
            {"a/b", 1, "a", "", ""},
            {"//a", 1, "a", "", ""},
            {"a%2Fb", 1, "a/b", "", ""},
            {"[databaseMethod]/onStartup", 2, "onStartup", "", ""},
            {"[databaseMethod]/on%41", 2, "on%41", "", ""},
            {"[databaseMethod]/onStartup/x", 0, "", "", ""},
            {"[projectForm]/Input/{formMethod}", 4, "Input", "", ""},
            {"[projectForm]/Input", 0, "", "", ""},
            {"[trigger]/People", 8, "", "People", ""},
            {"[trigger]", 0, "", "", ""},
            {"[tableForm]/Customers/Input/OK Button", 16, "Input", "Customers", "OK Button"},
            {"[tableForm]/Customers/Input/%7BformMethod%7D", 16, "Input", "Customers", "{formMethod}"},
            {"///", 0, "", "", ""},
            {"", 0, "", "", ""},
    };
    for (const auto& c : cases) {
        const VMethodPath path{qov::VString(c.text)};
        EXPECT_EQ(path.GetKind(), c.kind) << c.text;
        EXPECT_EQ(path.GetName().ToUTF8(), c.name) << c.text;
        EXPECT_EQ(path.GetTableName().ToUTF8(), c.table) << c.text;
        EXPECT_EQ(path.GetObjectName().ToUTF8(), c.object) << c.text;
    }
    // A text that parses to nothing is given back as it is.
    EXPECT_EQ(PathOf(VMethodPath(qov::VString("[projectForm]/Input"))), "[projectForm]/Input");
}

TEST(MethodPath, BuildsAndEscapes)
{
    VMethodPath path(qov::VString("unparsed/x/y"));
    path.InitFromProjectMethod(qov::VString("a/b"));
    EXPECT_EQ(PathOf(path), "a%2Fb");
    EXPECT_EQ(VMethodPath(qov::VString(PathOf(path).c_str())).GetName().ToUTF8(), "a/b");
    path.InitFromDatabaseMethod(qov::VString("on/Exit"));
    EXPECT_EQ(PathOf(path), "[databaseMethod]/on/Exit");
    path.InitFromTableFormObjectMethod(qov::VString("T:1"), qov::VString("F"), qov::VString("100%"));
    EXPECT_EQ(PathOf(path), "[tableForm]/T%3A1/F/100%25");
    EXPECT_TRUE(path.IsFormObjectMethod());
    path.InitFromProjectFormMethod(qov::VString("Input"));
    EXPECT_EQ(PathOf(path), "[projectForm]/Input/{formMethod}");
    EXPECT_FALSE(path.IsFormObjectMethod());

    // An object named like the form method's suffix keeps a path of its own.
    path.InitFromProjectFormObjectMethod(qov::VString("Input"), qov::VString("{formMethod}"));
    EXPECT_EQ(PathOf(path), "[projectForm]/Input/%7BformMethod%7D");
    const VMethodPath back(qov::VString(PathOf(path).c_str()));
    EXPECT_EQ(back.GetObjectName().ToUTF8(), "{formMethod}");
    EXPECT_TRUE(back.IsFormObjectMethod());

    const struct {
        const char* in;
        const char* out;
    } decodes[] = {{"%4", "4"}, {"%", ""}, {"%41", "A"}, {"a%2Fb%25", "a/b%"}};
    for (const auto& d : decodes) {
        qov::VString text(d.in);
        VMethodPath::DecodePartOfMethodPath(text);
        EXPECT_EQ(text.ToUTF8(), d.out) << d.in;
    }
    qov::VString all("\\/:*?\"<>|% []{}");
    VMethodPath::EncodePartOfMethodPath(all);
    EXPECT_EQ(all.ToUTF8(), "%5C%2F%3A%2A%3F%22%3C%3E%7C%25 []{}");
}

TEST(MethodPath, DatabaseMethodNamesFromAnyThread)
{
    std::vector<std::thread> threads;
    std::vector<int> ok(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &ok] {
            qov::VString name;
            int32_t number = 0;
            ok[size_t(t)] = VMethodPath::GetDatabaseMethodPathName(16, name) &&
                            VMethodPath::GetDatabaseMethodIndexFromPathName(name, number) && number == 16;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(ok, std::vector<int>(8, 1));
    qov::VString name("kept");
    EXPECT_FALSE(VMethodPath::GetDatabaseMethodPathName(17, name));
    EXPECT_FALSE(VMethodPath::GetDatabaseMethodPathName(0, name));
    EXPECT_EQ(name.ToUTF8(), "kept");
    int32_t number = 5;
    EXPECT_FALSE(VMethodPath::GetDatabaseMethodIndexFromPathName(qov::VString("none"), number));
    EXPECT_EQ(number, 0);
    EXPECT_TRUE(VMethodPath::GetDatabaseMethodIndexFromPathName(qov::VString("onExit"), number));
    EXPECT_EQ(number, 3);
}
