// Formulas of a form: evaluated quietly and reduced to data sources in the form's language context,
// with the form's table as their current table.
#pragma once

#include <cstdint>

#include "language/syntax/Formula.h"
#include "language/values/LanguageValue.h"

namespace qov {
class VString;
}
class VDataSource;
class VDBLanguageContext;
class VFormContext;

// The value of the formula, its errors kept quiet (no dialog, no on-error method): in the context
// given, else in the form's; the form's table is the current table. The evaluation's code, 0 on
// success; -1, the result undefined, when there is no language context at all.
int16_t wEvalExpression(VDBLanguageContext* context, VFormContext* formContext, calcrec formula, champvar& result);

// The reduction of a formula for a form, in the form's language context: what it names when it
// names a variable, a field, an element or a member, else an expression source evaluated with the
// form's table (a new reference); none for no formula or a form without a language context.
VDataSource* CreateDataSourceFromCalc(VFormContext* formContext, calcrec formula, bool flag, uint32_t options);

// The token of the process variable of that name.
champoper ProcessVariableToken(const qov::VString& name);
// The value of the process variable of that name in the context, as text; false when it has none.
bool GetProcessVariableText(VDBLanguageContext* context, const qov::VString& name, qov::VString& outText);
