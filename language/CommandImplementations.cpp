// Command implementations that live with the interpreter: the array statistics and the SQL block.
#include "language/CommandImplementations.h"

#include <algorithm>

#include "language/ArrayElements.h"
#include "language/LanguageValue.h"
#include "language/ValueAssign.h"
#include "language/ZqErrors.h"
#include "language/runtimezqLink.h"
#include "platform/fundo/strings/VString.h"

// The SQL engine is not part of the program yet: the SQL block commands say so.
constexpr int16_t kZqErrSQLNotAvailable = -9750;

void do_sommoy(runtimezqLink& link)
{
    champvar array;
    if (!GetArgumentValue(link, 1, array))
        return;
    const bool numbers = array.typ == kCV_RealArray || array.typ == kCV_IntegerArray ||
                         array.typ == kCV_LongArray || array.typ == kCV_Long8Array;
    if (!numbers) {
        // Fields are summed over a selection once the engine binding lands.
        DisposeCV(array);
        ReportDataSourceError(link.fBlock, -2, kCV_RealArray, 0);
        return;
    }
    const int32_t count = GetArraySize(array);
    double sum = 0, minimum = 0, maximum = 0;
    for (int32_t i = 1; i <= count; ++i) {
        champvar element;
        if (GetArrayCVElem(array, i, element) != 0)
            continue;
        double number = 0;
        CVToReal(element, number, false);
        DisposeCV(element);
        sum += number;
        minimum = i == 1 ? number : std::min(minimum, number);
        maximum = i == 1 ? number : std::max(maximum, number);
    }
    DisposeCV(array);
    switch (link.fCommand) {
        case 1: returnReal(link, sum); break;
        case 2: returnReal(link, count > 0 ? sum / count : 0); break;
        case 3: returnReal(link, maximum); break;
        case 4: returnReal(link, minimum); break;
        default: break;
    }
}

namespace {

void SQLNotAvailable(runtimezqLink& link)
{
    ThrowErrorZq(link.fBlock, kZqErrSQLNotAvailable, qov::VString("SQL is not available"));
}

}  // namespace

void do_BeginEndSQL(runtimezqLink& link)
{
    SQLNotAvailable(link);
}

void do_BeginEndSQL_Begin(runtimezqLink& link)
{
    SQLNotAvailable(link);
}

void do_BeginEndSQL_End(runtimezqLink& link)
{
    SQLNotAvailable(link);
}
