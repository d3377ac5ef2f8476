// Classic font numbers over fontconfig.
#include "resources/legacy/VOldFontUtils.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex sOldFontMutex;
std::map<int16_t, std::string> sOldFontTable;

const std::pair<int16_t, const char*> kOldFontNumbers[] = {
    {2, "New York"},   {3, "Geneva"},          {4, "Monaco"},        {5, "Venice"},          {6, "London"},
    {7, "Athens"},     {8, "San Francisco"},   {9, "Toronto"},       {11, "Cairo"},          {12, "Los Angeles"},
    {20, "Times"},     {21, "Helvetica"},      {22, "Courier"},      {23, "Symbol"},         {24, "Taliesin"},
    {102, "%Password"}, {128, "MS Serif"},     {129, "Times Roman"}, {130, "Times"},         {131, "MS Sans Serif"},
    {132, "Helvetica"}, {133, "Helvetica"},    {134, "Courier"},     {135, "Modern"},        {136, "Roman"},
    {137, "Script"},   {138, "Terminal"},      {139, "Arial"},       {140, "Times New Roman"}, {141, "Courier New"},
    {1024, "Lucida Grande"}};

std::string OldFontTableName(int16_t number)
{
    std::lock_guard lock(sOldFontMutex);
    const auto found = sOldFontTable.find(number);
    return found != sOldFontTable.end() ? found->second : std::string();
}

int16_t OldFontTableNumber(const std::string& name)
{
    std::lock_guard lock(sOldFontMutex);
    for (const auto& [number, tableName] : sOldFontTable)
        if (strcasecmp(tableName.c_str(), name.c_str()) == 0)
            return number;
    return 0;
}

// The font the system chooses for a pattern ("sans-serif", "Geneva:bold"): its family, or its full
// name when asked. Empty when the system has no fonts at all.
std::string OldFontMatch(const std::string& pattern, bool fullName, std::string* outFamily = nullptr)
{
    std::string result;
    FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (query == nullptr)
        return result;
    FcConfigSubstitute(nullptr, query, FcMatchPattern);
    FcDefaultSubstitute(query);
    FcResult status = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, query, &status)) {
        FcChar8* value = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch && outFamily != nullptr)
            *outFamily = reinterpret_cast<const char*>(value);
        if (FcPatternGetString(match, fullName ? FC_FULLNAME : FC_FAMILY, 0, &value) == FcResultMatch)
            result = reinterpret_cast<const char*>(value);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(query);
    return result;
}

std::string OldFontStandardName(int16_t which)
{
    // Standard font 1 is the interface's font, standard font 2 the one of documents.
    return OldFontMatch(which == 1 ? "sans-serif" : "serif", false);
}

}  // namespace

void VOldFontUtils::Init()
{
    std::lock_guard lock(sOldFontMutex);
    sOldFontTable.clear();
    for (const auto& [number, name] : kOldFontNumbers)
        sOldFontTable.emplace(number, name);
}

void VOldFontUtils::Deinit()
{
    std::lock_guard lock(sOldFontMutex);
    sOldFontTable.clear();
}

int16_t VOldFontUtils::GetQuickDrawFontNum(const qov::VString& name)
{
    if (name.IsEmpty())
        return 0;
    const std::string utf8 = name.ToUTF8();
    if (const int16_t number = OldFontTableNumber(utf8); number != 0)
        return number;
    return OldFontTableNumber(OldFontMatch(utf8, false));
}

void VOldFontUtils::GetQuickDrawFontName(int16_t number, int16_t size, uint8_t style, qov::VString& outName)
{
    std::string name;
    if (number == 0 || number == 1) {
        name = OldFontStandardName(number == 0 ? 2 : 1);
    } else if (const std::string classic = OldFontTableName(number); !classic.empty()) {
        // The system's font of that family in that style, when the system has the family itself.
        std::string pattern = classic + "-" + std::to_string(size > 0 ? size : 12);
        if ((style & 0x01) != 0)
            pattern += ":bold";
        if ((style & 0x02) != 0)
            pattern += ":italic";
        std::string family;
        const std::string full = OldFontMatch(pattern, true, &family);
        name = strcasecmp(family.c_str(), classic.c_str()) == 0 && !full.empty() ? full : classic;
    }
    if (name.empty())
        name = OldFontStandardName(1);
    outName = qov::VString(name.c_str(), qov::VTC_UTF_8);
}
