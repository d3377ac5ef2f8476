// The private commands that read, write and stamp what an expression text names, through a data
// source bound to the calling method's frame.
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/DataSourceFromCalc.h"
#include "language/interpreter/Interpreter.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/values/LanguageValue.h"
#include "language/values/ValueAssign.h"

namespace {

void do_DataSourceSetValue(runtimezqLink& link)
{
    qov::VRefPtr<VDataSource> source(CreateDataSourceFromParam(link), false);
    if (!source)
        return;
    champvar value;
    if (!GetArgumentValue(link, 2, value))
        return;
    const int16_t status = source->SetValue(value, kSetValueMove | kSetValueConvert);
    if (status != 0)
        DisposeCV(value);
    ReportDataSourceError(link.fBlock, status, value.typ, 0);
}
ZQ_COMMAND(do_DataSourceSetValue, kMainOnly);

void do_DataSourceGetValue(runtimezqLink& link)
{
    qov::VRefPtr<VDataSource> source(CreateDataSourceFromParam(link), false);
    if (!source)
        return;
    champvar value;
    const int16_t status = source->GetValue(value);
    if (status == kDataSourceEvaluationFailed || !ReportDataSourceError(link.fBlock, status, value.typ, 0)) {
        DisposeCV(value);
        return;
    }
    ReturnValue(link, value);
    DisposeCV(value);
}
ZQ_COMMAND(do_DataSourceGetValue, kMainOnly);

void do_DataSourceGetStamp(runtimezqLink& link)
{
    qov::VRefPtr<VDataSource> source(CreateDataSourceFromParam(link), false);
    if (source)
        returnLong(link, int32_t(source->GetStamp()));
}
ZQ_COMMAND(do_DataSourceGetStamp, kMainOnly);

}  // namespace
