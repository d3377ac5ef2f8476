// The interpreted-mode root: what a database runs in interpreted mode hands out, wrapping one
// interpreted root.
#pragma once

#include "dbbinding/interface/VDBLanguageRoot.h"

class VDBLanguageRoot_modeinterp : public VDBLanguageRoot {
public:
    // The mode root over a new interpreted root, for the database's language flags; parent is the
    // host database's root for a component, none otherwise. None when the interpreted root cannot
    // be made.
    static VDBLanguageRoot_modeinterp* Create(bool withUnicodeLanguage, bool timesInMilliseconds,
                                              VDBLanguageRoot* parent = nullptr);
    ~VDBLanguageRoot_modeinterp() override;

    VDBLanguageRoot* GetRoot_interpreted() override { return fInterpreted; }
    qov::Real GetEpsilon() const override;
    bool SetEpsilon(qov::Real epsilon) override;
    VZqVariables* GetInterprocessVariables() override;
    void AddProjectMethod(const qov::VString& name, const std::vector<Handle>& lines) override;
    const std::vector<Handle>* FindProjectMethod(const qov::VString& name) const override;
    void SetMethodResolver(IDBMethodResolver* resolver) override;
    IDBMethodResolver* GetMethodResolver() const override;
    VDBLanguageContext* DoCreateContext(VDBBaseContext* base, VDBLanguageContext* parent) override;

private:
    // Takes the interpreted root's reference.
    explicit VDBLanguageRoot_modeinterp(VDBLanguageRoot* interpreted);

    VDBLanguageRoot* fInterpreted;
};
