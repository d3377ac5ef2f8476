#include "forms/context/FormFormulas.h"

#include "dbbinding/structure/VDBZqTableProxy.h"
#include "forms/context/VFormContext.h"
#include "language/interpreter/DataSourceFromCalc.h"
#include "language/interpreter/QuietEvaluation.h"
#include "language/interpreter/VDataSource.h"
#include "language/syntax/VZqTokens.h"
#include "language/text/TokenStrings.h"
#include "platform/fundo/strings/VString.h"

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

champoper ProcessVariableToken(const qov::VString& name)
{
    champoper token{};
    token.kind = variab;
    VStringToTokenString(name, token.Bytes() + 2, 256);
    return token;
}

bool GetProcessVariableText(VDBLanguageContext* context, const qov::VString& name, qov::VString& outText)
{
    outText.Clear();
    if (context == nullptr || name.IsEmpty())
        return false;
    // Numbers, dates and the other kinds read as their text.
    constexpr uint32_t kReadAsText = 4;
    VDataSource_variable source(context, ProcessVariableToken(name), kReadAsText);
    if (source.GetValueKind() == kCV_Undefined)
        return false;
    return source.GetString(outText) == 0;
}
