// The language root: what the language contexts of one database share.
#pragma once

#include <map>
#include <vector>

#include "platform/carbon/Forward.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VZqVariables;

class VDBLanguageRoot : public qov::VObject, public qov::IRefCountable {
public:
    // withUnicodeLanguage: whether the database ran the language in Unicode mode when the root was
    // made; it does not change for the life of the root.
    explicit VDBLanguageRoot(bool withUnicodeLanguage, bool timesInMilliseconds = false);
    ~VDBLanguageRoot() override;

    bool WithUnicode() const { return fUnicode != 0; }
    bool TimesInMilliseconds() const { return fTimesInMilliseconds; }

    // The tolerance of real comparisons, 1e-6 until the language changes it.
    qov::Real GetEpsilon() const { return fEpsilon; }
    // Accepts values from 0 to 0.001; returns false and keeps the tolerance for any other.
    bool SetEpsilon(qov::Real epsilon);

    // The inter-process variables of the database.
    VZqVariables* GetInterprocessVariables();

    // The project methods of the database: tokenised lines by name (the root owns the lines).
    void AddProjectMethod(const qov::VString& name, const std::vector<Handle>& lines);
    const std::vector<Handle>* FindProjectMethod(const qov::VString& name) const;

private:
    uint8_t fUnicode;
    bool fTimesInMilliseconds;
    qov::Real fEpsilon = 1e-6;
    VZqVariables* fInterprocess = nullptr;
    std::map<std::u16string, std::vector<Handle>> fMethods;
};
