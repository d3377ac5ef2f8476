// The SQL block commands. The SQL engine is not part of the program yet: they say so.
#include "language/interpreter/CommandImplementations.h"
#include "language/interpreter/RuntimeZqLink.h"
#include "language/interpreter/ZqErrors.h"
#include "platform/fundo/strings/VString.h"

namespace {

void SQLNotAvailable(runtimezqLink& link)
{
    ThrowErrorZq(link.fBlock, kErrSQLNotAvailable, qov::VString("SQL is not available"));
}

}  // namespace

void do_BeginEndSQL(runtimezqLink& link)
{
    SQLNotAvailable(link);
}
ZQ_COMMAND(do_BeginEndSQL, kMainOnly);

void do_BeginEndSQL_Begin(runtimezqLink& link)
{
    SQLNotAvailable(link);
}
ZQ_COMMAND(do_BeginEndSQL_Begin, kMainOnly);

void do_BeginEndSQL_End(runtimezqLink& link)
{
    SQLNotAvailable(link);
}
ZQ_COMMAND(do_BeginEndSQL_End, kMainOnly);
