#include "forms/context/FormFormulas.h"

#include "dbbinding/structure/VDBZqTableProxy.h"
#include "forms/context/VFormContext.h"
#include "language/interpreter/DataSourceFromCalc.h"
#include "language/interpreter/QuietEvaluation.h"

namespace {

int16_t FormTableNumber(const VFormContext* formContext)
{
    const VDBZqTableProxy* table = formContext != nullptr ? formContext->GetTable() : nullptr;
    return table != nullptr ? table->GetTableNo() : int16_t(0);
}

}  // namespace

int16_t wEvalExpression(VDBLanguageContext* context, VFormContext* formContext, calcrec formula, champvar& result)
{
    if (context == nullptr && formContext != nullptr)
        context = formContext->GetLanguageContext();
    return wEvalExpression(context, formula, result, FormTableNumber(formContext));
}

VDataSource* CreateDataSourceFromCalc(VFormContext* formContext, calcrec formula, bool flag, uint32_t options)
{
    if (formContext == nullptr || formContext->GetLanguageContext() == nullptr)
        return nullptr;
    return CreateDataSourceFromCalc(formContext->GetLanguageContext(), formula, flag, options,
                                    FormTableNumber(formContext));
}
