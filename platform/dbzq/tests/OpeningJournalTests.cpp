// What opening a database asks the base: the journal the data file names before it is in use,
// the data link its journal carries, and the stamps of the tables.
#include "platform/dbzq/tests/EngineTestSupport.h"
#include "platform/fundo/files/VFilePath.h"
#include "platform/fundo/values/VUUID.h"

namespace dbzqtest {

class OpeningJournalTest : public EngineFixture {
protected:
    void SetUp() override { OpenFromXML("people.xml"); }
    VFilePath Folder() const { return VFilePath(VString((fFolder.Path() + "/").c_str()), FPS_POSIX); }
    // The journal path the base reports ("<none>" when it answers false).
    std::string JournalPath(VUUID* outLink = nullptr)
    {
        VString path;
        VUUID link;
        if (!fBase->GetJournalInfos(Folder(), path, link))
            return "<none>";
        if (outLink)
            *outLink = link;
        return path.ToUTF8();
    }
};

TEST_F(OpeningJournalTest, TheJournalNamedByTheDataFileIsFoundBeforeItIsOpened)
{
    VUUID link, dataLink;
    fBase->GetDataLinkUUID(dataLink);
    EXPECT_EQ("", JournalPath(&link));   // no journal yet, but the link is known
    EXPECT_TRUE(link.EqualToSameKind(dataLink));

    std::string journal = fFolder.File("people.journal");
    ASSERT_EQ(VE_OK, fBase->OpenJournal(FileRef(journal), true));
    EXPECT_EQ(journal, JournalPath());
    AddPerson(Table("Person"), "Ann", nullptr);

    // After a restart the journal is closed; the data file still names it, and it opens with the
    // link check as the opening sequence does.
    Reopen();
    VFile* open = fBase->RetainJournalFile();
    EXPECT_EQ(nullptr, open);
    if (open)
        open->Release();
    EXPECT_EQ(journal, JournalPath(&link));
    EXPECT_TRUE(link.EqualToSameKind(dataLink));
    EXPECT_EQ(VE_OK, fBase->OpenJournal(FileRef(JournalPath()), true));

    // A path kept relative to the data file's folder comes back whole.
    ASSERT_EQ(VE_OK, fBase->StopJournal());
    Ref<VValueBag> props(fBase->RetainDataExtraProperties());
    ASSERT_TRUE(props);
    VValueBag* j = new VValueBag;
    if (const VValueBag* old = props->GetUniqueElement(LogFileBagKey::journal_file))
        *j = *old;
    j->SetString(LogFileBagKey::filepath, VString("./people.journal"));
    props->ReplaceElement(LogFileBagKey::journal_file, j);
    j->Release();
    ASSERT_EQ(VE_OK, fBase->SetDataExtraProperties(props.get()));
    EXPECT_EQ(journal, JournalPath());

    // Without data file there is nothing to report.
    ASSERT_EQ(VE_OK, fBase->CloseDataFile());
    EXPECT_EQ("<none>", JournalPath());
}

}  // namespace dbzqtest

namespace dbzqtest {

TEST_F(OpeningJournalTest, TableStampsFollowEachTablesChanges)
{
    std::vector<qov::sLONG> before, after;
    fBase->GetTablesStamps(before);
    ASSERT_EQ(size_t(fBase->CountTables()), before.size());
    for (qov::sLONG n = 1; n <= fBase->CountTables(); ++n) {
        Ref<CDBZqTable> t(fBase->RetainTable(n));
        EXPECT_EQ(t ? t->GetStamp() : 0, before[size_t(n - 1)]) << "table " << n;
    }
    // A field added to City changes City's stamp only.
    CDBZqTable* city = Table("City");
    Ref<VValueBag> field(new VValueBag);
    DBZqBagKeys::name.Set(field.get(), VString("Zip"));
    field->SetLong(DBZqBagKeys::type, DBZq_Type_String);
    VError err = VE_OK;
    Ref<CDBZqField> added(city->AddField(*field.get(), &err));
    ASSERT_EQ(VE_OK, err);
    fBase->GetTablesStamps(after);
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ(before[0], after[0]);
    EXPECT_NE(before[size_t(city->GetNum() - 1)], after[size_t(city->GetNum() - 1)]);
}

}  // namespace dbzqtest
