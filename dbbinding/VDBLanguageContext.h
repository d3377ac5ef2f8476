// The language context of one process and database: for now its root and its top context.
#pragma once

#include "dbbinding/Forward.h"
#include "platform/fundo/base/VObject.h"

class VDBLanguageContext : public qov::VObject, public qov::IRefCountable {
public:
    // The context holds one reference on its root. parentOwner is the host's context for a
    // component's context, none for a top context.
    explicit VDBLanguageContext(VDBLanguageRoot* root, VDBLanguageContext* parentOwner = nullptr);
    ~VDBLanguageContext() override;

    VDBLanguageRoot* GetRoot() const { return fRoot; }
    // The top language context of the process.
    VDBLanguageContext* GetParentOwner() { return fParentOwner ? fParentOwner->GetParentOwner() : this; }

private:
    VDBLanguageRoot* fRoot;
    VDBLanguageContext* fParentOwner;
};
