// Table form lists as stored: entries keep the bytes the list does not read, the default forms
// follow a removal, a damaged list does not load, names are cut whole.
#include <gtest/gtest.h>

#include <cstring>

#include "app/database/tests/TestStructure.h"
#include "forms/context/VFormList_resource.h"
#include "platform/fundo/values/VBlob.h"

using namespace qov;

namespace {

class FormList : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fStructure.CreateStructure("zq_formlist_")); }
    void TearDown() override { fStructure.DisposeStructure(); }

    std::vector<uint8_t> Stored(sLONG inID)
    {
        VBlobWithPtr blob;
        EXPECT_EQ(fStructure.fContainer->GetResBlob(VFormList_resource::kTableFormListType, inID, true, blob, nullptr), 0);
        const auto* bytes = static_cast<const uint8_t*>(blob.GetDataPtr());
        return std::vector<uint8_t>(bytes, bytes + blob.GetSize());
    }
    void Store(sLONG inID, const std::vector<uint8_t>& inBytes)
    {
        ASSERT_EQ(fStructure.fContainer->AddResData(inBytes.data(), sLONG(inBytes.size()),
                                                    VFormList_resource::kTableFormListType, inID, nullptr, nullptr, true),
                  0);
    }

    TestStructure fStructure;
};

}  // namespace

TEST_F(FormList, OtherBytesAndDefaultsSurviveEditsAndABadListDoesNotLoad)
{
    // Three forms; the second is the default input form, the third the default output form, and
    // each entry has a setting of its own past the fields the list reads.
    std::vector<uint8_t> bytes(VFormList_resource::kHeaderSize, 0);
    const sLONG count = 3, input = 2, output = 3;
    std::memcpy(&bytes[0], &count, 4);
    std::memcpy(&bytes[4], &input, 4);
    std::memcpy(&bytes[8], &output, 4);
    for (sLONG n = 1; n <= 3; ++n) {
        VFormList_resource::AppendEntry(bytes, VString(std::string("Form") + char('0' + n)), 10 + n, 0);
        bytes[bytes.size() - 100] = uint8_t(n);   // a setting of the form
    }
    Store(40, bytes);
    VRefPtr<VFormList_resource> list(VFormList_resource::LoadTableFormList(fStructure.fContainer, 40),
                                     VRefPtr<VFormList_resource>::AdoptTag{});
    ASSERT_TRUE(list);
    ASSERT_EQ(list->GetForms().size(), 3u);
    EXPECT_EQ(list->GetFormIDFromName(VString("Form3")), 13);
    EXPECT_EQ(list->GetFormIDFromName(VString("Nothing")), 0);

    // Removing the default input form: no input default, the output default follows its entry.
    ASSERT_TRUE(list->Remove(12));
    EXPECT_FALSE(list->Remove(12));
    std::vector<uint8_t> after = Stored(40);
    ASSERT_EQ(after.size(), VFormList_resource::kHeaderSize + 2 * VFormList_resource::kEntrySize);
    sLONG storedCount = 0, storedInput = 0, storedOutput = 0;
    std::memcpy(&storedCount, &after[0], 4);
    std::memcpy(&storedInput, &after[4], 4);
    std::memcpy(&storedOutput, &after[8], 4);
    EXPECT_EQ(storedCount, 2);
    EXPECT_EQ(storedInput, -1);
    EXPECT_EQ(storedOutput, 2);
    const size_t setting = VFormList_resource::kEntrySize - 100;
    EXPECT_EQ(after[VFormList_resource::kHeaderSize + setting], 1);
    EXPECT_EQ(after[VFormList_resource::kHeaderSize + VFormList_resource::kEntrySize + setting], 3);

    // A name longer than 31 bytes is cut before a character that would not fit whole.
    ASSERT_TRUE(list->AddForm(VString(std::string(30, 'a') + "\xC3\xA9" + "z"), 20, 7));
    EXPECT_EQ(list->GetForms().back().fName.ToUTF8(), std::string(30, 'a'));
    EXPECT_EQ(list->GetForms().back().fMethodID, 7);

    // A count the bytes cannot hold: the list does not load.
    std::vector<uint8_t> damaged = Stored(40);
    const sLONG tooMany = 9;
    std::memcpy(&damaged[0], &tooMany, 4);
    Store(41, damaged);
    EXPECT_EQ(VFormList_resource::LoadTableFormList(fStructure.fContainer, 41), nullptr);
    EXPECT_EQ(VFormList_resource::LoadTableFormList(fStructure.fContainer, 0), nullptr);
    EXPECT_EQ(VFormList_resource::LoadTableFormList(fStructure.fContainer, 99), nullptr);
}
