// The collection member function table and the registry of their implementations.
#include "language/interpreter/VZqMemberVocabulary.h"

#include <map>
#include <mutex>
#include <string>

const ZqCollectionMemberDeclaration kZqCollectionMembers[kZqCollectionMemberCount] = {
    {"push", "j <== push : 1 : E ; { E }", "do_pushInArray"},
    {"unshift", "j <== unshift : 1 : E ; { E }", "do_pushFrontInArray"},
    {"pop", "E <== pop : 1", "do_popArray"},
    {"shift", "E <== shift : 1", "do_popFrontArray"},
    {"join", "S <== join : 1 : a ; L'", "do_joinArray"},
    {"map", "j <== map : 1 : { E }", "do_mapArray"},
    {"extract", "j <== extract : 1 : E ; { E }", "do_extractArray"},
    {"query", "j <== query : 1 : a ; { E }", "do_queryArray"},
    {"indices", "j <== indices : 1 : a ; { E }", "do_IndicesArray"},
    {"insert", "j <== insert : 1 : L ; E", "do_insertArray"},
    {"remove", "j <== remove : 1 : L ; L'", "do_removeArray"},
    {"combine", "j <== combine : 1 : j ; L'", "do_concatArray"},
    {"concat", "j <== concat : 1 : E ; { E }", "do_concatAlaJSArray"},
    {"reverse", "j <== reverse : 1", "do_reverseArray"},
    {"orderBy", "j <== orderBy : 1 :  L' | a' | j' ", "do_SortCollection"},
    {"orderByMethod", "j <== orderByMethod : 1 :  { E }", "do_SortCollectionWithFunction"},
    {"clear", "j <== clear : 1", "do_ClearCollection"},
    {"sort", "j <== sort : 1 : { E }", "do_SortCollectionInPlace"},
    {"filter", "j <== filter : 1 : a ; { E }", "do_FilterCollection"},
    {"some", "B <== some : 1 : ( L ; a ) | a ; { E }", "do_AnyInCollection"},
    {"every", "B <== every : 1 : ( L ; a ) | a ; { E }", "do_EveryInCollection"},
    {"findIndex", "L <== findIndex : 1 : ( L ; a ) | a ; { E }", "do_FindIndexInCollection"},
    {"find", "E <== find : 1 : ( L ; a ) | a ; { E }", "do_FindInCollection"},
    {"reduce", "E <== reduce : 1 : a ; L' ; { E }", "do_ReduceInCollection"},
    {"lastIndexOf", "L <== lastIndexOf : 1 : E ; L'", "do_LastIndexOfCollection"},
    {"indexOf", "L <== indexOf : 1 : E ; L'", "do_IndexOfCollection"},
    {"slice", "j <== slice : 1 : L ; L'", "do_SliceCollection"},
    {"equal", "B <== equal : 1 : j ; L'", "do_EqualCollection"},
    {"distinct", "j <== distinct : 1 : a' ; L'", "do_DistinctCollection"},
    {"countValues", "j <== countValues : 1 : E ; a'", "do_CountValuesCollection"},
    {"sum", "j <== sum : 1 : a'", "do_SumCollection"},
    {"average", "j <== average : 1 : a'", "do_AverageCollection"},
    {"count", "j <== count : 1 : a'", "do_CountCollection"},
    {"min", "j <== min : 1 : a'", "do_MinCollection"},
    {"max", "j <== max : 1 : a'", "do_MaxCollection"},
    {"copy", "j <== copy : 1 : L'", "do_CopyCollection"},
    {"resize", "j <== resize : 1 : L ; E'", "do_InitCollection"},
    {"fill", "j <== fill : 1 : E ; L' ; L'", "do_FillCollection"},
};

namespace {

struct MemberVocabularyRegistry {
    std::mutex mutex;
    std::map<std::string, ZqArrayMemberProc> procs;
};

MemberVocabularyRegistry& MemberVocabularyGetRegistry()
{
    static MemberVocabularyRegistry registry;
    return registry;
}

}  // namespace

void ZqRegisterArrayMemberImplementation(const char* implementation, ZqArrayMemberProc proc)
{
    MemberVocabularyRegistry& registry = MemberVocabularyGetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.procs[implementation] = proc;
}

ZqArrayMemberProc ZqFindArrayMemberImplementation(const char* implementation)
{
    MemberVocabularyRegistry& registry = MemberVocabularyGetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.procs.find(implementation);
    return found == registry.procs.end() ? nullptr : found->second;
}

void DeclareCollectionMemberVocabulary(VLegacyLanguage& language)
{
    for (const ZqCollectionMemberDeclaration& member : kZqCollectionMembers) {
        if (language.GetArrayMemberFunction(qov::VString(member.name)) != nullptr)
            continue;
        if (ZqArrayMemberProc proc = ZqFindArrayMemberImplementation(member.implementation); proc != nullptr)
            language.RegisterArrayMemberFunction(proc, member.name, member.prototype);
    }
}
