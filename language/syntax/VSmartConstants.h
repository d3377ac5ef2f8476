// Smart constants: for a parameter of a command, the constant names (or table names) the method
// editor offers while the parameter is typed; read from "smart constants.xml".
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/fundo/base/VObject.h"
#include "platform/fundo/strings/VString.h"

class VZqDatabase;

// What one parameter offers: the tables, or constants given one by one or as a whole group.
class VMapConstantContent : public qov::VObject {
public:
    bool fTableList = false;
    int32_t fTheme = 0;                                 // a constants group id, 0 for none
    std::vector<std::pair<int32_t, int32_t>> fConstants;  // (group id, index in the group)

    // The offered names, sorted, each followed by "|". A group theme fills the constants once.
    void GetConstants(VZqDatabase* database, qov::VString& text);
};

// The file's elements, walked from the document element down:
//   <command topic="N">            the command number for everything inside
//   <param position="P" [previoustheme="G" previousconstant="I"] [type="table"] [theme="T"]>
//                                   what parameter P offers; with both "previous" attributes only
//                                   when the parameter before holds that constant
//   <item theme="G" constant="I"/>  one constant offered by the enclosing param
// Any other element is walked through. The first entry of a key stays.
class VSmartConstants : public qov::VObject {
public:
    // Null when the file is missing or not well-formed.
    static VSmartConstants* CreateFromFile(const std::string& path);
    static VSmartConstants* CreateFromText(const qov::VString& xml);

    // Fills the text with the names offered for a parameter; leaves it alone when nothing applies.
    // The exact key first, then the entry of the parameter without previous constant.
    bool GetConstants(VZqDatabase* database, int32_t command, int32_t position, int32_t previousTheme,
                      int32_t previousConstant, qov::VString& text);

    // The key: command, position, previous theme and previous constant, 16 bits each from the top.
    static uint64_t MakeKey(int32_t command, int32_t position, int32_t previousTheme, int32_t previousConstant);
    // Files a content; false when the key already has one (the first stays).
    bool Insert(uint64_t key, const VMapConstantContent& content);
    size_t Count() const { return fMap.size(); }

private:
    std::map<uint64_t, VMapConstantContent> fMap;
    // Group contents fill lazily while several processes may ask.
    std::mutex fMutex;
};
