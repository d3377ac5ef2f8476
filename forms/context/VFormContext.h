// A form loaded on its database: the form the language names, its description and virtual size.
#pragma once

#include <cstdint>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class CPseudoResContainer;
class VZqDatabase;
class VZqFormDescription;
class VZqLocalizationManager;

// A form as the language names it: a table's form, or a project form (table 0).
struct VCurrentForm {
    int16_t fTable = 0;
    qov::VString fName;
};

class VFormContext : public qov::VObject {
public:
    // Forms are the form resources ('FOZq', the description's JSON text) of the container, found
    // by the id the database's form list gives, else by the resource's name; the database (null for the program's own dialog forms) keeps the user's
    // saved geometry; the localizer (the database's, retained; null for none) localizes the form's
    // static texts. The database and the container are not owned.
    static constexpr qov::OsType kFormResourceType = qov::FourCC("FOZq");

    VFormContext(VZqDatabase* database, CPseudoResContainer* forms, VZqLocalizationManager* localizer = nullptr);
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
    // A static text of the form as the user reads it: ":list,item" and ":xliff:key" texts localized
    // (with the running process's language context); other texts, and texts the localizer does
    // not know, as they are.
    qov::VString LocalizeText(const qov::VString& text) const;

private:
    VZqDatabase* fDatabase;
    CPseudoResContainer* fForms;
    VZqLocalizationManager* fLocalizer;            // retained
    VCurrentForm fForm;
    VZqFormDescription* fDescription = nullptr;   // retained
};
