// The language's JSON cloner.
#include "language/values/VJSONClonerZq.h"

// Implementations are always asked, so that pointer objects decide how they are cloned.
VJSONClonerZq::VJSONClonerZq(VDBLanguageContext* context, bool resolvePointers)
    : qov::VJSONCloner(true), fContext(context), fResolvePointers(resolvePointers)
{
}
