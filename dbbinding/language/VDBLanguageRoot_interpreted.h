// The interpreted language root: the inter-process variables and the project methods as token lines.
#pragma once

#include <map>
#include <string>

#include "dbbinding/interface/VDBLanguageRoot.h"

class VDBLanguageRoot_interpreted : public VDBLanguageRoot {
public:
    explicit VDBLanguageRoot_interpreted(bool withUnicodeLanguage, bool timesInMilliseconds = false);
    ~VDBLanguageRoot_interpreted() override;

    VDBLanguageRoot* GetRoot_interpreted() override { return this; }
    VZqVariables* GetInterprocessVariables() override;
    void AddProjectMethod(const qov::VString& name, const std::vector<Handle>& lines) override;
    const std::vector<Handle>* FindProjectMethod(const qov::VString& name) const override;

    VDBLanguageContext* DoCreateContext(VDBBaseContext* base, VDBLanguageContext* parent) override;

private:
    VZqVariables* fInterprocess = nullptr;
    std::map<std::u16string, std::vector<Handle>, std::less<>> fMethods;  // found by a view of the name
};
