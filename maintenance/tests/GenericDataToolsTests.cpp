// The maintenance tools' log keeps what was reported, in order, without empty trailing names.
#include <gtest/gtest.h>

#include "maintenance/GenericDataTools.h"

using namespace qov;

TEST(GenericDataTools, KeepsErrorsAndWarningsInOrder)
{
    GenericDataTools tools;
    tools.ReportWarning(8011, 30, VString("TEXT"), VString("12"));
    tools.ReportError(8011, 11, VString("Init_Lists"));
    tools.ReportError(8011, 29, VString(), VString("x"));
    ASSERT_EQ(tools.GetEntries().size(), 3u);
    EXPECT_EQ(tools.CountErrors(), 2);
    EXPECT_EQ(tools.GetEntries()[0].fKind, GenericDataTools::EKind::kWarning);
    EXPECT_EQ(tools.GetEntries()[1].fNames.size(), 1u);
    // A name after an empty one keeps its place.
    EXPECT_EQ(tools.GetEntries()[2].fNames.size(), 2u);
    EXPECT_EQ(tools.GetLogText().ToUTF8(), "warning\t8011\t30\tTEXT\t12\nerror\t8011\t11\tInit_Lists\nerror\t8011\t29\t\tx\n");
}
