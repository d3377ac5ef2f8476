// Forms loaded by name from the form resources with their header and virtual size, and saved
// geometry files with their stamps.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "forms/context/VFormContext.h"
#include "forms/context/VFormGeometry.h"
#include "forms/description/VZqFormDescription.h"
#include "platform/fundo/bags/VValueBag.h"
#include "resources/resman/VResourceInfo.h"
#include "resources/resman/tests/ResmanTestSupport.h"

using namespace qov;

namespace {

const char* kOrders = R"({"name": "Orders", "title": "Orders of the day", "windowSizingY": "fixed",
  "windowMinHeight": 100, "windowMaxHeight": 600, "memorizeGeometry": true, "textured": true,
  "geometryStamp": 7, "formType": 2, "headerMarker": 40, "detailMarker": 58,
  "objects": [ {"name": "tTitle", "kind": "text", "rect": [10, 10, 300, 30]},
               {"name": "lList", "kind": "list", "rect": [10, 40, 420, 250]} ]})";

void AddForm(CPseudoResContainer* container, sLONG id, const char* name, const char* json)
{
    const VString formName(name);
    VResourceInfo info(&formName, VTime::Now());
    ASSERT_EQ(container->AddResData(json, sLONG(std::strlen(json)), VFormContext::kFormResourceType, id, &info, nullptr, false), 0);
}

TEST(FormContext, LoadsAFormByNameWithItsHeaderAndVirtualSize)
{
    restest::TempFolder folder;
    const std::string path = folder.File("Forms.ZqS");
    restest::MakeStructure(path);
    CPseudoResManager manager;
    restest::FileRef file(path);
    CPseudoResDBZq* container = manager.OpenDBZq(file.f, nullptr, false);
    ASSERT_TRUE(container != nullptr);
    AddForm(container, 3, "Orders", kOrders);
    AddForm(container, 4, "Broken", "{ not json");

    VFormContext context(nullptr, container);
    int32_t width = -1, height = -1;
    context.ComputeFormVirtualSize(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    ASSERT_TRUE(context.LoadForm(VCurrentForm{0, VString("Orders")}));
    context.ComputeFormVirtualSize(width, height);
    EXPECT_EQ(width, 420);
    EXPECT_EQ(height, 250);
    const VZqFormDescription::Header& header = context.GetDescription()->GetHeader();
    EXPECT_TRUE(header.fTitle.EqualToString(VString("Orders of the day")));
    EXPECT_EQ(header.fMinHeight, 100);
    EXPECT_EQ(header.fMaxHeight, 600);
    EXPECT_TRUE(header.fMemorizeGeometry);
    EXPECT_TRUE(header.fTextured);
    EXPECT_FALSE(header.fToolbarButton);
    EXPECT_EQ(header.fGeometryStamp, 7);
    EXPECT_EQ(header.fFormType, 2);
    EXPECT_EQ(header.fDetailMarker - header.fHeaderMarker, 18);
    EXPECT_TRUE(context.GetDescription()->IsResizable());   // only the height is fixed

    // A missing or unreadable form loads nothing and leaves nothing loaded.
    for (const char* name : {"Invoices", "Broken", ""}) {
        EXPECT_FALSE(context.LoadForm(VCurrentForm{0, VString(name)})) << name;
        EXPECT_FALSE(context.IsLoaded()) << name;
    }
    container->Close(false);
}

TEST(FormDescription, RefusesAnObjectRectangleWithoutFourEdges)
{
    for (const char* text : {R"({"objects": [{"name": "a", "rect": [1, 2, 3]}]})",
                             R"({"objects": [{"name": "a", "rect": [1, 2, "3", 4]}]})"}) {
        VString error;
        EXPECT_EQ(VZqFormDescription::FromJSON(VString(text), &error), nullptr) << text;
        EXPECT_FALSE(error.IsEmpty()) << text;
    }
}

TEST(FormGeometry, ReadsTheBoundsOfItsStampOnly)
{
    restest::TempFolder folder;
    restest::FileRef file(folder.File("Orders.json"));
    EXPECT_EQ(VFormGeometry::CreateFromFile(file.f, 7), nullptr);   // no file yet
    ASSERT_TRUE(VFormGeometry::WriteToFile(file.f, 7, VRect(40, 60, 500, 300), true, 12, 34));

    VRefPtr<VFormGeometry> geometry;
    geometry.Adopt(VFormGeometry::CreateFromFile(file.f, 7));
    ASSERT_TRUE(geometry);
    VRect bounds;
    bool maximized = false;
    float x = 0, y = 0;
    ASSERT_TRUE(geometry->GetWindowBounds(bounds, &maximized, &x, &y));
    EXPECT_TRUE(bounds == VRect(40, 60, 500, 300));
    EXPECT_TRUE(maximized);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
    EXPECT_EQ(VFormGeometry::CreateFromFile(file.f, 8), nullptr);   // saved by another version of the form
    // A maximised window's size becomes its limits.
    VRefPtr<VValueBag> limits(new VValueBag, false);
    ASSERT_TRUE(geometry->GetWindowBounds(bounds, nullptr, nullptr, nullptr, limits.Get()));
    EXPECT_EQ(WindowSizeConstraintsKeys::minWidth.Get(*limits), 500);
    EXPECT_EQ(WindowSizeConstraintsKeys::maxWidth.Get(*limits), 500);
    EXPECT_EQ(WindowSizeConstraintsKeys::minHeight.Get(*limits), 300);
    EXPECT_EQ(WindowSizeConstraintsKeys::maxHeight.Get(*limits), 300);

    // A file of the right stamp without window bounds gives a geometry without bounds; a file that
    // is no JSON gives none.
    std::ofstream(folder.File("Orders.json")) << R"({"stamp": 7})";
    geometry.Adopt(VFormGeometry::CreateFromFile(file.f, 7));
    ASSERT_TRUE(geometry);
    EXPECT_FALSE(geometry->GetWindowBounds(bounds));
    VRefPtr<VValueBag> none(new VValueBag, false);
    EXPECT_EQ(WindowSizeConstraintsKeys::maxWidth.Get(*none), 32767);   // the defaults
    std::ofstream(folder.File("Orders.json")) << "stamp 7";
    EXPECT_EQ(VFormGeometry::CreateFromFile(file.f, 7), nullptr);
}

}  // namespace
