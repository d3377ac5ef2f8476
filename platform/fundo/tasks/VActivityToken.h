// What the program is busy with: a token names one activity for as long as it lives.
#pragma once

#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

// Created with one reference; the activity is current from its creation until its last release.
// The current activities can be listed, oldest first, from any thread.
class VActivityToken : public VObject, public IRefCountable {
public:
    explicit VActivityToken(const VString& inText);
    const VString& GetText() const { return fText; }

    static std::vector<VString> GetCurrentActivities();

protected:
    ~VActivityToken() override;

private:
    VString fText;
};

}  // namespace qov
