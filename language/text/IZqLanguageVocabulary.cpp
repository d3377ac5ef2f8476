// The process-wide language vocabulary.
#include "language/text/IZqLanguageVocabulary.h"

#include <atomic>

namespace {
std::atomic<IZqLanguageVocabulary*> sZqLanguageVocabulary{nullptr};
}

void SetZqLanguageVocabulary(IZqLanguageVocabulary* vocabulary) { sZqLanguageVocabulary = vocabulary; }
IZqLanguageVocabulary* GetZqLanguageVocabulary() { return sZqLanguageVocabulary; }
