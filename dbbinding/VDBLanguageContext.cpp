// The language context.
#include "dbbinding/VDBLanguageContext.h"

#include "dbbinding/VDBLanguageRoot.h"

VDBLanguageContext::VDBLanguageContext(VDBLanguageRoot* root, VDBLanguageContext* parentOwner)
    : fRoot(qov::RetainRefCountable(root)), fParentOwner(parentOwner)
{
}

VDBLanguageContext::~VDBLanguageContext()
{
    qov::ReleaseRefCountable(&fRoot);
}
