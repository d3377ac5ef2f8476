// Keyword search through the current task's international settings.
#include "language/text/WordSearch.h"

#include "platform/fundo/intl/VCompareOptions.h"
#include "platform/fundo/intl/VIntlMgr.h"
#include "platform/fundo/strings/VString.h"

bool FindWord(const qov::VString& text, const qov::VString& keyword)
{
    qov::VIntlMgr* intl = qov::VIntlMgr::GetCurrent();
    if (intl == nullptr || keyword.IsEmpty() || text.IsEmpty())
        return false;
    // The language's options: no settings of their own, "@" wildcard, no diacritics, whole words.
    qov::VCompareOptions options;
    options.SetIntlManager(nullptr);
    options.SetLike(true);
    options.SetDiacritical(false);
    options.SetBeginsWith(false);
    options.SetEpsilon(1e-6);
    return intl->FindWord(text, keyword, options);
}
