// Storage of the command test fixture.
#include "commands/tests/CommandTestSupport.h"

VLegacyLanguage* CommandTest::sLanguage = nullptr;
LexTestVocabulary* CommandTest::sVocabulary = nullptr;
