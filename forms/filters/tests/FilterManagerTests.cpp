// Named entry filters kept in a structure: read at creation, looked up by name, written back.
#include <gtest/gtest.h>

#include "dbbinding/interface/tests/DatabaseStandIn.h"
#include "forms/filters/VFilterManager.h"
#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/streams/VStream.h"
#include "resources/resman/tests/ResmanTestSupport.h"

using namespace qov;

namespace {

// A database whose structure resources are a real structure file's container.
class StructureDatabase : public VZqDatabaseStandIn {
public:
    explicit StructureDatabase(CPseudoResContainer* inContainer) : fContainer(inContainer) {}
    CPseudoResContainer* GetStructureResources() const override { return fContainer; }

private:
    CPseudoResContainer* fContainer;
};

class FilterManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fPath = fFolder.File("Filters.ZqS");
        restest::MakeStructure(fPath);
        Reopen();
    }
    void TearDown() override { Close(); }
    void Close()
    {
        if (fContainer != nullptr)
            fContainer->Close(false);
        fContainer = nullptr;
        fDatabase.reset();
    }
    void Reopen()
    {
        Close();
        restest::FileRef file(fPath);
        fContainer = fManager.OpenDBZq(file.f, nullptr, false);
        ASSERT_NE(fContainer, nullptr);
        fDatabase = std::make_unique<StructureDatabase>(fContainer);
    }
    void StoreBytes(const void* inData, sLONG inSize)
    {
        ASSERT_EQ(fContainer->AddResData(inData, inSize, VFilterManager_resource::kResourceType,
                                         VFilterManager_resource::kResourceID, nullptr, nullptr, true), 0);
    }
    void StoreBag(const VValueBag& inBag)
    {
        VPtrStream stream;
        ASSERT_EQ(stream.OpenWriting(), VE_OK);
        ASSERT_EQ(inBag.WriteToStream(&stream), VE_OK);
        stream.CloseWriting();
        StoreBytes(stream.GetDataPtr(), sLONG(stream.GetDataSize()));
    }
    static std::vector<std::string> Listed(const VFilterManager& inManager)
    {
        std::vector<std::string> names;
        for (int32_t index = 1; index <= inManager.CountFilters(); ++index) {
            VString name, value;
            EXPECT_TRUE(inManager.FindName(index, name)) << index;
            EXPECT_TRUE(inManager.GetFilterValue(name, value)) << index;
            names.push_back(name.ToUTF8() + "=" + value.ToUTF8());
        }
        return names;
    }

    restest::TempFolder fFolder;
    std::string fPath;
    CPseudoResManager fManager;
    CPseudoResDBZq* fContainer = nullptr;
    std::unique_ptr<StructureDatabase> fDatabase;
};

TEST_F(FilterManagerTest, StoredListIsReadInOrderAndLookedUpWithoutDiacritics)
{
    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    for (const auto& [name, value] : {std::pair{"Téléphone", "~\"0-9\"##.##.##.##.##"}, {"Code", "&\"A-Z\""},
                                      {"Empty", ""}, {"telephone", "never reached"}}) {
        VRefPtr<VValueBag> element(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
        element->SetString("name", VString(name));
        if (*value != 0)
            element->SetString("value", VString(value));
        bag->AddElement("filters", element.Get());
    }
    StoreBag(*bag);

    VRefPtr<VFilterManager_resource> filters(VFilterManager_resource::Create(fDatabase.get()),
                                             VRefPtr<VFilterManager_resource>::AdoptTag{});
    ASSERT_TRUE(filters);
    EXPECT_EQ(filters->GetDatabase(), fDatabase.get());
    EXPECT_EQ(Listed(*filters), (std::vector<std::string>{"Téléphone=~\"0-9\"##.##.##.##.##", "Code=&\"A-Z\"",
                                                          "Empty=", "telephone=~\"0-9\"##.##.##.##.##"}));
    // The first of two names equal without diacritics wins.
    EXPECT_EQ(filters->FindIndex(VString("TELEPHONE")), 1);
    EXPECT_EQ(filters->FindIndex(VString("Nothing")), 0);
    EXPECT_EQ(filters->FindByName(VString("Nothing")), nullptr);
    EXPECT_EQ(filters->FindByIndex(0), nullptr);
    VString text("kept");
    EXPECT_FALSE(filters->GetFilterValue(VString("Nothing"), text));
    EXPECT_EQ(text.ToUTF8(), "kept");
    EXPECT_FALSE(filters->FindName(5, text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(FilterManagerTest, MissingEmptyOrUnreadableListOpensEmpty)
{
    VRefPtr<VFilterManager_resource> none(VFilterManager_resource::Create(fDatabase.get()),
                                          VRefPtr<VFilterManager_resource>::AdoptTag{});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->CountFilters(), 0);

    VRefPtr<VValueBag> bag(new VValueBag, VRefPtr<VValueBag>::AdoptTag{});
    bag->SetString("other", VString("x"));
    StoreBag(*bag);
    EXPECT_TRUE(none->InitFromPseudoResource());
    EXPECT_EQ(none->CountFilters(), 0);

    // A damaged stream is refused and leaves the list as it was.
    none->AddFilter(VString("Kept"), VString("###"));
    const char garbage[] = "\xff\xff\xff\x7f not a bag";
    StoreBytes(garbage, sizeof garbage);
    EXPECT_FALSE(none->InitFromPseudoResource());
    EXPECT_EQ(none->CountFilters(), 1);

    EXPECT_EQ(VFilterManager_resource::Create(nullptr), nullptr);
}

TEST_F(FilterManagerTest, SavedListReadsBackAfterTheStructureIsReopened)
{
    {
        VRefPtr<VFilterManager_resource> filters(VFilterManager_resource::Create(fDatabase.get()),
                                                 VRefPtr<VFilterManager_resource>::AdoptTag{});
        EXPECT_EQ(filters->AddFilter(VString("Zip"), VString("&9##### ")), 1);
        EXPECT_EQ(filters->AddFilter(VString("Money"), VString("### ##0.00")), 2);
        ASSERT_TRUE(filters->SaveToPseudoResource());
    }
    Reopen();
    VRefPtr<VFilterManager_resource> reread(VFilterManager_resource::Create(fDatabase.get()),
                                            VRefPtr<VFilterManager_resource>::AdoptTag{});
    EXPECT_EQ(Listed(*reread), (std::vector<std::string>{"Zip=&9##### ", "Money=### ##0.00"}));
}

}  // namespace
