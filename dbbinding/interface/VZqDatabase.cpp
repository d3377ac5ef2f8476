// The application's open database, as the binding reaches it.
#include "dbbinding/interface/VZqDatabase.h"

#include "platform/fundo/strings/VString.h"

namespace {

VZqDatabase* sApplicationDatabase = nullptr;

}  // namespace

VZqDatabase* VZqDatabase::GetApplicationDatabase() { return sApplicationDatabase; }

void VZqDatabase::SetApplicationDatabase(VZqDatabase* database) { sApplicationDatabase = database; }

VZqDatabase::~VZqDatabase()
{
    if (sApplicationDatabase == this)
        sApplicationDatabase = nullptr;
}

void VZqDatabase::GetID(qov::VString& outID) const { outID.Clear(); }

void VZqDatabase::GetName(qov::VString& outName) const { outName.Clear(); }

VZqDatabase* VZqDatabase::FindDatabaseWithID(const qov::VString& id)
{
    qov::VString own;
    GetID(own);
    return own.EqualToStringRaw(id) ? this : nullptr;
}

// --- Signal mails

VZqDatabase::SignalMail* VZqDatabase::CreateSignalMail(const qov::VString& name)
{
    std::lock_guard<std::mutex> guard(fMailsLock);
    std::unique_ptr<SignalMail>& mail = fMails[name];
    if (!mail)
        mail = std::make_unique<SignalMail>(qov::ESM_Asynchronous);
    return mail.get();
}

VZqDatabase::SignalMail* VZqDatabase::GetSignalMail(const qov::VString& name) const
{
    std::lock_guard<std::mutex> guard(fMailsLock);
    auto found = fMails.find(name);
    return found != fMails.end() ? found->second.get() : nullptr;
}

void VZqDatabase::PostSignalMail(qov::VValueBag* bag)
{
    if (bag == nullptr)
        return;
    qov::VString kind;
    bag->GetString("kind", kind);
    if (SignalMail* mail = GetSignalMail(kind))
        mail->Trigger(this, qov::VRefPtr<qov::VValueBag>(bag));
}
