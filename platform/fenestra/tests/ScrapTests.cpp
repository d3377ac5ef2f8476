// The in-process pasteboard: contents by kind, replaced as a whole, shared through the public one.
#include <gtest/gtest.h>

#include "platform/fenestra/VClipboardWindow.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fenestra/VWindowMgr.h"

using namespace qov;

namespace {

TEST(Scrap, ContentsByKindAndTheirChanges)
{
    VRefPtr<VScrap> scrap(VScrap::Create(), VRefPtr<VScrap>::AdoptTag{});
    VString text("kept");
    EXPECT_FALSE(scrap->GetText(text));
    EXPECT_TRUE(text.IsEmpty());
    const uint32_t start = scrap->GetChangeCount();
    scrap->PutText(VString("Grüße"));
    const char picture[] = {1, 2, 3};
    scrap->PutData(VString("public.png"), picture, sizeof picture);
    EXPECT_EQ(scrap->GetKinds().size(), 2u);
    ASSERT_TRUE(scrap->GetText(text));
    EXPECT_EQ(text.ToUTF8(), "Grüße");
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(scrap->GetData(VString("public.png"), bytes));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_GT(scrap->GetChangeCount(), start);

    const uint32_t beforeClear = scrap->GetChangeCount();
    scrap->Clear();
    EXPECT_GT(scrap->GetChangeCount(), beforeClear);
    EXPECT_FALSE(scrap->HasData(VString("public.png")));
    EXPECT_FALSE(scrap->GetData(VScrap::TextKind(), bytes));
    EXPECT_TRUE(bytes.empty());

    // The public pasteboard is one for the whole program.
    VScrap::GetPublicScrap()->Clear();
    VScrap::GetPublicScrap()->PutText(VString("copied"));
    ASSERT_TRUE(VScrap::GetPublicScrap()->GetText(text));
    EXPECT_EQ(text.ToUTF8(), "copied");
    EXPECT_NE(VScrap::GetPublicScrap(), scrap.Get());
}

}  // namespace

TEST(Scrap, TheClipboardWindowShowsThePasteboardAsItIsWhenAskedFor)
{
    VWindowMgr::Reset();
    VScrap* scrap = VScrap::GetPublicScrap();
    scrap->Clear();
    scrap->PutText(VString("first"));
    VWindow* window = VClipboardWindow::Show();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->GetContentValues().at("text"), VString("first"));
    EXPECT_EQ(window->GetContentValues().at("kinds"), VScrap::TextKind());
    // Shown again, the same window takes the new content; closed, a new one is made.
    scrap->Clear();
    const uint8_t bytes[] = {1, 2};
    scrap->PutData(VString("com.zq.blob"), bytes, sizeof(bytes));
    EXPECT_EQ(VClipboardWindow::Show(), window);
    EXPECT_EQ(VClipboardWindow::Find(), window);
    EXPECT_EQ(window->GetContentValues().at("text"), VString());
    EXPECT_EQ(window->GetContentValues().at("kinds"), VString("com.zq.blob"));
    VWindowMgr::ClickCloseBox(window);
    EXPECT_EQ(VClipboardWindow::Find(), nullptr);
    EXPECT_NE(VClipboardWindow::Show(), nullptr);
    scrap->Clear();
    VWindowMgr::Reset();
}
