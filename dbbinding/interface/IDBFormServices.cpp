#include "dbbinding/interface/IDBFormServices.h"

#include <atomic>

#include "dbbinding/interface/VDBLanguageContext.h"

namespace {

std::atomic<IDBFormServices*> sServices{nullptr};

}  // namespace

void IDBFormServices::Set(IDBFormServices* services) { sServices.store(services); }

IDBFormServices* IDBFormServices::Get() { return sServices.load(); }

StCurrentFormContext::StCurrentFormContext(VDBLanguageContext* context, VFormContext* form) : fContext(context)
{
    if (fContext != nullptr) {
        fPrevious = fContext->GetCurrentFormContext();
        fContext->SetCurrentFormContext(form);
    }
}

StCurrentFormContext::~StCurrentFormContext()
{
    if (fContext != nullptr)
        fContext->SetCurrentFormContext(fPrevious);
}
