// Self-checks of the XLIFF localization manager and of the localization of a running application.
#include <gtest/gtest.h>

#include <vector>

#include "platform/fundo/base/VError.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/files/VFolder.h"
#include "platform/fundo/strings/VString.h"
#include "platform/markon/localization/VLocalizationManager.h"
#include "selfchecks/RetainTestResourcesFolder.h"

namespace {

const qov::VString kObjectPathSeparator("#}[{@");

// The key of a form object: the table in brackets, the form and the object, joined by the separator.
qov::VString MakeObjectKey(const char* inTable, const char* inForm, const qov::VString& inObject)
{
    qov::VString key(inTable);
    key.AppendString(kObjectPathSeparator);
    key.AppendCString(inForm);
    key.AppendString(kObjectPathSeparator);
    key.AppendString(inObject);
    return key;
}

qov::VFile* RetainFileInFolder(const qov::VFolder* inFolder, const char* inName)
{
    qov::VFilePath path(inFolder->GetPath());
    path.ToSubFile(qov::VString(inName));
    return new qov::VFile(path);
}

}  // namespace

class LocalizationTests : public testing::Test {
protected:
    void SetUp() override
    {
        localizationManagerFrancais = new qov::VLocalizationManager(1036);
        localizationManagerEnglish = new qov::VLocalizationManager(1033);
        resourcesFolder = RetainTestResourcesFolder(qov::VString("Localization"));
    }

    void TearDown() override
    {
        if (localizationManagerFrancais != nullptr) {
            qov::VLocalizationManager* manager = localizationManagerFrancais;
            localizationManagerFrancais = nullptr;
            manager->Release();
        }
        if (localizationManagerEnglish != nullptr) {
            qov::VLocalizationManager* manager = localizationManagerEnglish;
            localizationManagerEnglish = nullptr;
            manager->Release();
        }
        if (resourcesFolder != nullptr) {
            qov::VFolder* folder = resourcesFolder;
            resourcesFolder = nullptr;
            folder->Release();
        }
    }

    qov::VLocalizationManager* localizationManagerFrancais = nullptr;
    qov::VLocalizationManager* localizationManagerEnglish = nullptr;
    qov::VFolder* resourcesFolder = nullptr;
};

// The common opening of the cases that read "tests.xlf": the French manager loads it.
#define LOCALIZATION_LOAD_TESTS_XLF(file)                                                            \
    ASSERT_TRUE(resourcesFolder != nullptr) << "Resources folder doesn't exist";                     \
    qov::VRefPtr<qov::VFile> file(RetainFileInFolder(resourcesFolder, "tests.xlf"),                 \
                                  qov::VRefPtr<qov::VFile>::AdoptTag{});                            \
    ASSERT_EQ(qov::VE_OK, localizationManagerFrancais->LoadFile(file.Get(), false))                 \
        << "tests.xlf coulnd't be loaded"

TEST_F(LocalizationTests, testFileLoading)
{
    ASSERT_TRUE(resourcesFolder != nullptr) << "Resources folder doesn't exist";
    qov::VRefPtr<qov::VFile> file(RetainFileInFolder(resourcesFolder, "tests.xlf"), qov::VRefPtr<qov::VFile>::AdoptTag{});
    ASSERT_TRUE(file->Exists());
    ASSERT_NO_THROW(localizationManagerFrancais->LoadFile(file.Get(), false));
}

TEST_F(LocalizationTests, testXLFOOSyntax)
{
    LOCALIZATION_LOAD_TESTS_XLF(file);

    const qov::VString greatObjectKey = MakeObjectKey("[Table1]", "Form 7", qov::VString("My great object"));
    const qov::VString anotherGreatObjectKey = MakeObjectKey("[Table1]", "Form 7", qov::VString("Another great object"));
    const qov::VString coolTextFieldKey = MakeObjectKey("[Table1]", "Form 7", qov::VString("Cool Textfield"));
    const qov::VString niceObjectKey = MakeObjectKey("[Table1]", "Form 7", qov::VString("Nice Object"));
    const qov::VString lastObjectKey = MakeObjectKey("[Table1]", "Form 15", qov::VString("Last Object"));
    const qov::VString wrongObjectKey = MakeObjectKey("[Table1]", "Form 15", qov::VString(u"Garbage$^$`\u00f9$^$^"));

    const std::pair<const qov::VString*, const char*> found[] = {
        {&greatObjectKey, "Le texte de mon super objet!"},
        {&anotherGreatObjectKey, "Un autre texte!!"},
        {&coolTextFieldKey, "Ce champ texte pierres!"},
        {&niceObjectKey, "Texte a traduire"},
        {&lastObjectKey, "Dernier objet de cette table"},
    };
    qov::VString result;
    for (const auto& [key, text] : found) {
        result.Clear();
        ASSERT_TRUE(localizationManagerFrancais->LocalizeStringWithKey(*key, result));
        ASSERT_EQ(qov::VString(text).ToUTF8(), result.ToUTF8());
    }
    result.Clear();
    ASSERT_FALSE(localizationManagerFrancais->LocalizeStringWithKey(wrongObjectKey, result))
        << "This key shouldn't exist and thus shouldn't be found";
}

TEST_F(LocalizationTests, testXLFXLIFFSyntax)
{
    LOCALIZATION_LOAD_TESTS_XLF(file);

    qov::VString result;
    ASSERT_TRUE(localizationManagerFrancais->LocalizeStringWithKey(qov::VString("object1"), result));
    ASSERT_EQ(std::string("A propos de..."), result.ToUTF8());

    result.Clear();
    ASSERT_FALSE(localizationManagerFrancais->LocalizeStringWithKey(qov::VString("Object1"), result))
        << "The localization manager is not case sensitive though it should be";

    result.Clear();
    ASSERT_TRUE(localizationManagerFrancais->LocalizeStringWithKey(qov::VString("object2"), result));
    ASSERT_NE(std::string("Informations sur le programme"), result.ToUTF8());
    ASSERT_EQ(std::string("Nom du programme :"), result.ToUTF8());

    result.Clear();
    ASSERT_TRUE(localizationManagerFrancais->LocalizeStringWithKey(qov::VString("A great resname"), result));
    ASSERT_NE(std::string("Informations sur le volume"), result.ToUTF8());
    ASSERT_EQ(std::string("Zq dans le monde"), result.ToUTF8());
}

TEST_F(LocalizationTests, testXLFStrSharpSyntax)
{
    LOCALIZATION_LOAD_TESTS_XLF(file);

    const std::pair<qov::STRSharpCodes, const char*> found[] = {
        {qov::STRSharpCodes(1001, 1), "A propos de..."},
        {qov::STRSharpCodes(1001, 2), "Informations sur le programme"},
        {qov::STRSharpCodes(1001, 3), "Nom du programme :"},
        {qov::STRSharpCodes(1001, 50), "http://www.example.com/zq/fr/support/"},
    };
    qov::VString result;
    for (const auto& [codes, text] : found) {
        result.Clear();
        ASSERT_TRUE(localizationManagerFrancais->LocalizeStringWithSTRSharpCodes(codes, result));
        ASSERT_EQ(std::string(text), result.ToUTF8());
    }
    const qov::STRSharpCodes missing[] = {{1001, 0}, {1001, -100}, {-1001, 1}, {0, 0}};
    for (const qov::STRSharpCodes& codes : missing) {
        result.Clear();
        ASSERT_FALSE(localizationManagerFrancais->LocalizeStringWithSTRSharpCodes(codes, result))
            << "This STR# code should not exist";
    }
}

TEST_F(LocalizationTests, testReadPriorities)
{
    ASSERT_TRUE(resourcesFolder != nullptr) << "Resources folder doesn't exist";
    qov::VRefPtr<qov::VFile> file(RetainFileInFolder(resourcesFolder, "tests.xlf"), qov::VRefPtr<qov::VFile>::AdoptTag{});
    qov::VRefPtr<qov::VFile> fileCA(RetainFileInFolder(resourcesFolder, "testsCA.xlf"), qov::VRefPtr<qov::VFile>::AdoptTag{});
    ASSERT_EQ(qov::VE_OK, localizationManagerFrancais->LoadFile(file.Get(), false)) << "tests.xlf coulnd't be loaded";
    ASSERT_EQ(qov::VE_OK, localizationManagerFrancais->LoadFile(fileCA.Get(), false)) << "testsCA.xlf coulnd't be loaded";

    qov::VString result;
    ASSERT_TRUE(localizationManagerFrancais->LocalizeStringWithSTRSharpCodes(qov::STRSharpCodes(1001, 1), result));
    ASSERT_NE(std::string("A propos de... (CA)"), result.ToUTF8());
    ASSERT_EQ(std::string("A propos de..."), result.ToUTF8());

    result.Clear();
    ASSERT_TRUE(localizationManagerFrancais->LocalizeStringWithKey(qov::VString("object1"), result));
    ASSERT_NE(std::string("A propos de... (CA)"), result.ToUTF8());
    ASSERT_EQ(std::string("A propos de..."), result.ToUTF8());

    const qov::VString greatObjectKey = MakeObjectKey("[Table1]", "Form 7", qov::VString("My great object"));
    result.Clear();
    ASSERT_TRUE(localizationManagerFrancais->LocalizeStringWithKey(greatObjectKey, result));
    ASSERT_NE(std::string("Le texte de mon super objet! Calice!"), result.ToUTF8()) << "The translation should not be canadian french";
    ASSERT_EQ(std::string("Le texte de mon super objet!"), result.ToUTF8());

    const qov::VString anotherGreatObjectKey = MakeObjectKey("[Table1]", "Form 7", qov::VString("Another great object"));
    result.Clear();
    ASSERT_TRUE(localizationManagerFrancais->LocalizeStringWithKey(anotherGreatObjectKey, result));
    ASSERT_NE(std::string("Un autre texte!! (mais du quebec)"), result.ToUTF8()) << "The translation should not be canadian french";
    ASSERT_EQ(std::string("Un autre texte!!"), result.ToUTF8());

    const qov::VString canadianObjectKey = MakeObjectKey("[Table1]", "Form 15", qov::VString("Canadian object"));
    result.Clear();
    ASSERT_TRUE(localizationManagerFrancais->LocalizeStringWithKey(canadianObjectKey, result));
    ASSERT_EQ(std::string("Le sirop d'erable c'est crisse de bon taberouech."), result.ToUTF8());
}

TEST_F(LocalizationTests, testLanguages)
{
    ASSERT_TRUE(resourcesFolder != nullptr) << "Resources folder doesn't exist";
    qov::VRefPtr<qov::VFile> file(RetainFileInFolder(resourcesFolder, "tests.xlf"), qov::VRefPtr<qov::VFile>::AdoptTag{});
    ASSERT_EQ(qov::VE_OK, localizationManagerEnglish->LoadFile(file.Get(), false)) << "tests.xlf coulnd't be loaded";

    qov::VString result;
    ASSERT_FALSE(localizationManagerEnglish->LocalizeStringWithSTRSharpCodes(qov::STRSharpCodes(1001, 1), result))
        << "This STR# code should not be translated";
    result.Clear();
    ASSERT_FALSE(localizationManagerEnglish->LocalizeStringWithKey(qov::VString("object1"), result))
        << "This :xliff: syntax code should not be translated";
    result.Clear();
    ASSERT_FALSE(localizationManagerEnglish->LocalizeStringWithKey(
        MakeObjectKey("[Table1]", "Form 7", qov::VString("My great object")), result))
        << "This OO syntax code should not be translated";
}

TEST_F(LocalizationTests, testAutomaticUpdate)
{
    ASSERT_TRUE(resourcesFolder != nullptr) << "Resources folder doesn't exist";

    qov::VFilePath autoUpdatePath(resourcesFolder->GetPath());
    autoUpdatePath.ToSubFolder(qov::VString("AutoUpdate"));
    qov::VRefPtr<qov::VFolder> autoUpdateFolder(new qov::VFolder(autoUpdatePath), qov::VRefPtr<qov::VFolder>::AdoptTag{});
    if (autoUpdateFolder->Exists()) {
        std::vector<qov::VRefPtr<qov::VFile>> files;
        std::vector<qov::VRefPtr<qov::VFolder>> folders;
        autoUpdateFolder->RetainContents(&files, &folders);
        for (const auto& leftover : files)
            leftover->Delete();
        for (const auto& leftover : folders)
            leftover->Delete(true);
    } else {
        autoUpdateFolder->Create();
    }

    ASSERT_EQ(qov::VE_OK, localizationManagerFrancais->ScanAndLoadFolder(autoUpdateFolder.Get(), false));

    const qov::VString greatObjectKey = MakeObjectKey("[Table1]", "Form 7", qov::VString("My great object"));
    auto expectNothingTranslated = [&]() {
        qov::VString result;
        ASSERT_FALSE(localizationManagerFrancais->LocalizeStringWithSTRSharpCodes(qov::STRSharpCodes(1001, 1), result))
            << "This STR# code should not be translated";
        result.Clear();
        ASSERT_FALSE(localizationManagerFrancais->LocalizeStringWithKey(qov::VString("object1"), result))
            << "This :xliff: syntax code should not be translated";
        result.Clear();
        ASSERT_FALSE(localizationManagerFrancais->LocalizeStringWithKey(greatObjectKey, result))
            << "This OO syntax code should not be translated";
    };
    expectNothingTranslated();
    if (HasFatalFailure())
        return;

    qov::VRefPtr<qov::VFile> source(RetainFileInFolder(resourcesFolder, "tests.xlf"), qov::VRefPtr<qov::VFile>::AdoptTag{});
    qov::VFilePath copyPath(autoUpdatePath);
    copyPath.ToSubFile(qov::VString("tests.xlf"));
    source->CopyTo(copyPath);
    localizationManagerFrancais->UpdateIfNeeded();

    qov::VString result;
    ASSERT_TRUE(localizationManagerFrancais->LocalizeStringWithSTRSharpCodes(qov::STRSharpCodes(1001, 1), result));
    ASSERT_EQ(std::string("A propos de..."), result.ToUTF8());
    result.Clear();
    ASSERT_TRUE(localizationManagerFrancais->LocalizeStringWithKey(qov::VString("object1"), result));
    ASSERT_EQ(std::string("A propos de..."), result.ToUTF8());
    result.Clear();
    ASSERT_TRUE(localizationManagerFrancais->LocalizeStringWithKey(greatObjectKey, result));
    ASSERT_EQ(std::string("Le texte de mon super objet!"), result.ToUTF8());

    if (autoUpdateFolder->Exists()) {
        qov::VRefPtr<qov::VFile> copy(new qov::VFile(copyPath), qov::VRefPtr<qov::VFile>::AdoptTag{});
        copy->Delete();
    }
    localizationManagerFrancais->UpdateIfNeeded();

    expectNothingTranslated();
    if (HasFatalFailure())
        return;

    source = nullptr;
    autoUpdateFolder->Delete(true);
}

TEST_F(LocalizationTests, testGroups)
{
    LOCALIZATION_LOAD_TESTS_XLF(file);

    std::vector<qov::VString> strings;
    localizationManagerFrancais->GetOrderedStringsOfGroup(qov::VString("UnorderedGroup"), strings);
    // Fewer than six strings fails here instead of reading past the list.
    ASSERT_GE(strings.size(), size_t(6));
    ASSERT_EQ(std::string("Objet X"), strings[0].ToUTF8());
    ASSERT_EQ(std::string("Objet 1"), strings[1].ToUTF8());
    ASSERT_EQ(std::string("Objet 2"), strings[2].ToUTF8());
    ASSERT_EQ(std::string("Object 3"), strings[3].ToUTF8());
    ASSERT_EQ(std::string("Objet 5"), strings[4].ToUTF8());
    ASSERT_EQ(std::string("Objet 17"), strings[5].ToUTF8());
}

// Inside a running application both the internal dialog database and the open application
// database must carry a localization manager. Neither database exists in this build yet, so the
// case is registered and reports itself skipped rather than passing on nothing.
class LocalizationZqTests : public testing::Test {
protected:
    void SetUp() override {}
    void TearDown() override {}
};

TEST_F(LocalizationZqTests, testNullity)
{
    GTEST_SKIP() << "needs the internal dialog database (gDatabase_dialzq) and an open application database "
                    "(gDatabase_application) with their localization managers; neither exists in this build yet";
}
