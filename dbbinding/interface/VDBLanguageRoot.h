// The language root: what the language contexts of one database share. An abstract base: a kind
// (the interpreted root in dbbinding/language/) holds the variables and methods the language runs.
#pragma once

#include <vector>

#include "platform/carbon/Forward.h"
#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VZqVariables;
class IDBMethodResolver;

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

    // How many tokenised expression texts each process may keep (0, the default: none).
    int32_t GetFormulaCacheSize() const { return fFormulaCacheSize; }
    void SetFormulaCacheSize(int32_t size) { fFormulaCacheSize = size < 0 ? 0 : size; }

    // The inter-process variables of the database.
    virtual VZqVariables* GetInterprocessVariables() = 0;

    // The project methods of the database: tokenised lines by name (the root owns the lines).
    virtual void AddProjectMethod(const qov::VString& name, const std::vector<Handle>& lines) = 0;
    // The root's own methods first, then the resolver's.
    virtual const std::vector<Handle>* FindProjectMethod(const qov::VString& name) const = 0;
    // The resolver asked for methods the root does not hold (not owned; none to stop asking).
    void SetMethodResolver(IDBMethodResolver* resolver) { fResolver = resolver; }
    IDBMethodResolver* GetMethodResolver() const { return fResolver; }

private:
    uint8_t fUnicode;
    bool fTimesInMilliseconds;
    qov::Real fEpsilon = 1e-6;
    int32_t fFormulaCacheSize = 0;
    IDBMethodResolver* fResolver = nullptr;
};
