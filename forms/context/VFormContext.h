// A form loaded on its database: the form the language names, its description and virtual size.
#pragma once

#include <cstdint>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class CPseudoResContainer;
class VZqDatabase;
class VZqFormDescription;

// A form as the language names it: a table's form, or a project form (table 0).
struct VCurrentForm {
    int16_t fTable = 0;
    qov::VString fName;
};

class VFormContext : public qov::VObject {
public:
    // Forms are the form resources ('FOZq', named after the form, the description's JSON text) of
    // the container; the database (null for the program's own dialog forms) keeps the user's
    // saved geometry. Neither is owned.
    static constexpr qov::OsType kFormResourceType = qov::FourCC("FOZq");

    VFormContext(VZqDatabase* database, CPseudoResContainer* forms);
    ~VFormContext() override;
    VFormContext(const VFormContext&) = delete;
    VFormContext& operator=(const VFormContext&) = delete;

    // Loads the named form; false (nothing loaded) when there is no such form or it does not read.
    bool LoadForm(const VCurrentForm& form);
    bool IsLoaded() const { return fDescription != nullptr; }
    const VCurrentForm& GetForm() const { return fForm; }
    VZqFormDescription* GetDescription() const { return fDescription; }   // null before a load
    VZqDatabase* GetDatabase() const { return fDatabase; }

    // The size the form's objects take, 0 by 0 before a load.
    void ComputeFormVirtualSize(int32_t& outWidth, int32_t& outHeight) const;

private:
    VZqDatabase* fDatabase;
    CPseudoResContainer* fForms;
    VCurrentForm fForm;
    VZqFormDescription* fDescription = nullptr;   // retained
};
