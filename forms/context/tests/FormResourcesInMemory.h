// Form resources held in memory for tests: forms by id with their names and JSON descriptions.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "forms/context/VFormContext.h"
#include "platform/fundo/strings/VString.h"
#include "platform/fundo/values/VBlob.h"
#include "resources/resman/CPseudoResContainer.h"

class FormResourcesInMemory : public CPseudoResContainer {
public:
    FormResourcesInMemory() : CPseudoResContainer(nullptr, true, nullptr) {}
    void Add(qov::sLONG id, const std::string& name, const std::string& json) { fForms[id] = {name, json}; }
    qov::sLONG GetResID(qov::OsType type, const qov::VString& name) override
    {
        for (const auto& [id, form] : fForms)
            if (type == VFormContext::kFormResourceType && form.first == name.ToUTF8())
                return id;
        return 0;
    }
    bool FindID(qov::OsType type, qov::sLONG id) override
    {
        return type == VFormContext::kFormResourceType && fForms.count(id) != 0;
    }
    qov::sWORD GetResBlob(qov::OsType type, qov::sLONG id, bool, qov::VBlob& outBlob, bool*) override
    {
        if (!FindID(type, id))
            return -1;
        const std::string& json = fForms[id].second;
        outBlob.SetSize(json.size());
        outBlob.PutData(json.data(), json.size());
        return 0;
    }

private:
    std::map<qov::sLONG, std::pair<std::string, std::string>> fForms;
};
