// What the rest of the program says of a form by its name.
#pragma once

class VZqDatabase;
class VDBZqTableProxy;

namespace qov {
class VString;
}

class VFormInfo {
public:
    VFormInfo() = delete;
    // The name users see for a form: "[Table].Form" for a table form, the form name alone for a
    // project form; a form of a component adds " (Component)".
    static void GetDecoratedName(VZqDatabase* database, VDBZqTableProxy* table, const qov::VString& name,
                                 qov::VString& outName);
};
