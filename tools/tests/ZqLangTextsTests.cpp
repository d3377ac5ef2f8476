// The harness reads the program's texts from its resources folder: a resources folder whose string
// lists say otherwise changes what the commands write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/zqlang/ZqLangHarness.h"

namespace {

namespace fs = std::filesystem;

// The resources folder with program.xlf replaced by other words (unit ids are unique per <file>).
class ZqLangTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "zq-texts-XXXXXX").string();
        fFolder = mkdtemp(pattern.data());
        const fs::path source(ZQ_RESOURCES_DIR);
        fs::copy_file(source / "gram.zqsyntax", fFolder / "gram.zqsyntax");
        fs::copy_file(source / "smart constants.xml", fFolder / "smart constants.xml");
        fs::create_directory(fFolder / "en.lproj");
        for (const char* name : {"language.xlf", "constants.xlf", "help.xlf"})
            fs::copy_file(source / "en.lproj" / name, fFolder / "en.lproj" / name);
        std::ofstream(fFolder / "en.lproj" / "program.xlf") << R"(<?xml version="1.0" encoding="UTF-8"?>
<xliff version="1.2" xmlns="urn:oasis:names:tc:xliff:document:1.2">
  <file original="lists" source-language="en" target-language="en" datatype="plaintext"><body>
    <group restype="x-STR#" resname="50">
      <trans-unit id="1"><source>-</source></trans-unit><trans-unit id="2"><source>-</source></trans-unit>
      <trans-unit id="3"><source>-</source></trans-unit><trans-unit id="4"><source>-</source></trans-unit>
      <trans-unit id="5"><source>-</source></trans-unit><trans-unit id="6"><source>-</source></trans-unit>
      <trans-unit id="7"><source>Yes</source></trans-unit><trans-unit id="8"><source>No</source></trans-unit>
    </group>
  </body></file>
  <file original="durations" source-language="en" target-language="en" datatype="plaintext"><body>
    <group restype="x-STR#" resname="149">
      <trans-unit id="1" xml:space="preserve"><source> h </source></trans-unit>
      <trans-unit id="2" xml:space="preserve"><source> min </source></trans-unit>
      <trans-unit id="3" xml:space="preserve"><source> s </source></trans-unit>
      <trans-unit id="4" xml:space="preserve"><source> hs </source></trans-unit>
      <trans-unit id="5" xml:space="preserve"><source> mins </source></trans-unit>
      <trans-unit id="6" xml:space="preserve"><source> ss </source></trans-unit>
    </group>
  </body></file>
  <file original="keys" source-language="en" target-language="en" datatype="plaintext"><body>
    <trans-unit id="k1" resname="Month1"><source>Primo</source></trans-unit>
    <trans-unit id="k2" resname="DateFormatLong"><source>d MMMM y</source></trans-unit>
  </body></file>
</xliff>
)";
    }
    void TearDown() override { fs::remove_all(fFolder); }

    fs::path fFolder;
};

TEST_F(ZqLangTexts, CommandsWriteTheWordsOfTheResources)
{
    std::ostringstream out, err;
    zqlang::VZqLangSession session(fFolder.string(), out, err);
    ASSERT_TRUE(session.IsReady()) << err.str();
    const std::pair<const char*, const char*> cases[] = {
        {"String(True)", "Yes"},
        {"String(False)", "No"},
        {"String(!2020-01-05!;5)", "5 Primo 2020"},
        {"String(?01:02:03?;3)", "1 h 2 mins 3 ss "},
        {"String(?02:01:01?;3)", "2 hs 1 min 1 s "},
    };
    for (const auto& [expression, expected] : cases) {
        std::string text;
        EXPECT_TRUE(session.Eval(expression, text)) << expression << ": " << err.str();
        EXPECT_EQ(text, expected) << expression;
    }
}

}  // namespace
