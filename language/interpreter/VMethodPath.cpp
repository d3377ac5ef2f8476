// Method paths: parsing, building and the escaping of their parts.
#include "language/interpreter/VMethodPath.h"

#include <vector>

const qov::VString VMethodPath::kPrefix_DatabaseMethod("[databaseMethod]");
const qov::VString VMethodPath::kPrefix_Trigger("[trigger]");
const qov::VString VMethodPath::kPrefix_ProjectForm("[projectForm]");
const qov::VString VMethodPath::kPrefix_TableForm("[tableForm]");
const qov::VString VMethodPath::kSuffix_FormMethod("{formMethod}");

namespace {

// Fixed at compile time, so that processes on any thread read them without a first-use race.
constexpr const char* kDatabaseMethodPathNames[17] = {
        "none",           "onStartup",          "onServerStartup",        "onExit",
        "onServerShutdown", "onServerOpenConnection", "onWebConnection", "onServerCloseConnection",
        "onWebAuthentication", "onBackupStartup", "onBackupShutdown",   "onDrop",
        "onSqlAuthentication", "onWebSessionSuspend", "onSystemEvent", "onHostDatabaseEvent",
        "onRESTAuthentication",
};

constexpr char16_t kEscaped[] = u"\\/:*?\"<>|%";
constexpr char kHexa[] = "0123456789ABCDEF";

bool IsEscaped(qov::UniChar c)
{
    for (const char16_t* e = kEscaped; *e != 0; ++e)
        if (*e == c)
            return true;
    return false;
}

void AppendEscape(qov::UniChar c, qov::VString& out)
{
    out.AppendUniChar(u'%');
    out.AppendUniChar(qov::UniChar(kHexa[(c >> 4) & 0xF]));
    out.AppendUniChar(qov::UniChar(kHexa[c & 0xF]));
}

qov::VString Escaped(const qov::VString& part)
{
    qov::VString out(part);
    VMethodPath::EncodePartOfMethodPath(out);
    return out;
}

qov::VString Unescaped(const qov::VString& part)
{
    qov::VString out(part);
    VMethodPath::DecodePartOfMethodPath(out);
    return out;
}

}  // namespace

void VMethodPath::Clear()
{
    fKind = kNone;
    fName.Clear();
    fTableName.Clear();
    fObjectName.Clear();
    fPath.Clear();
}

void VMethodPath::_Init(int32_t kind, const qov::VString& name, const qov::VString& table, const qov::VString& object)
{
    Clear();
    fKind = kind;
    fName = name;
    fTableName = table;
    fObjectName = object;
}

void VMethodPath::InitFromPath(const qov::VString& path)
{
    Clear();
    fPath = path;
    std::vector<qov::VString> parts;
    path.GetSubStrings(u'/', parts, false, false);
    if (parts.empty())
        return;
    const size_t n = parts.size();
    const qov::VString& first = parts[0];
    if (first.EqualToString(kPrefix_DatabaseMethod)) {
        if (n == 2) {
            fKind = kDatabaseMethod;
            fName = parts[1];
        }
    } else if (first.EqualToString(kPrefix_Trigger)) {
        if (n == 2) {
            fKind = kTrigger;
            fTableName = Unescaped(parts[1]);
        }
    } else if (first.EqualToString(kPrefix_ProjectForm)) {
        if (n == 3) {
            fKind = kProjectForm;
            fName = Unescaped(parts[1]);
            if (!parts[2].EqualToString(kSuffix_FormMethod))
                fObjectName = Unescaped(parts[2]);
        }
    } else if (first.EqualToString(kPrefix_TableForm)) {
        if (n == 4) {
            fKind = kTableForm;
            fTableName = Unescaped(parts[1]);
            fName = Unescaped(parts[2]);
            if (!parts[3].EqualToString(kSuffix_FormMethod))
                fObjectName = Unescaped(parts[3]);
        }
    } else {
        fKind = kProjectMethod;
        fName = Unescaped(first);
    }
}

void VMethodPath::InitFromProjectMethod(const qov::VString& name)
{
    _Init(kProjectMethod, name, qov::VString(), qov::VString());
}

void VMethodPath::InitFromDatabaseMethod(const qov::VString& pathName)
{
    _Init(kDatabaseMethod, pathName, qov::VString(), qov::VString());
}

void VMethodPath::InitFromProjectFormMethod(const qov::VString& form)
{
    _Init(kProjectForm, form, qov::VString(), qov::VString());
}

void VMethodPath::InitFromProjectFormObjectMethod(const qov::VString& form, const qov::VString& object)
{
    _Init(kProjectForm, form, qov::VString(), object);
}

void VMethodPath::InitFromTriggerMethod(const qov::VString& table)
{
    _Init(kTrigger, qov::VString(), table, qov::VString());
}

void VMethodPath::InitFromTableFormMethod(const qov::VString& table, const qov::VString& form)
{
    _Init(kTableForm, form, table, qov::VString());
}

void VMethodPath::InitFromTableFormObjectMethod(const qov::VString& table, const qov::VString& form,
                                                const qov::VString& object)
{
    _Init(kTableForm, form, table, object);
}

// An empty object name stands for the form's own method. An object that is literally named like
// that method's suffix gets its braces escaped, or its code would replace the form method's.
void VMethodPath::_AppendObjectPart(const qov::VString& object, qov::VString& path)
{
    if (object.IsEmpty()) {
        path += kSuffix_FormMethod;
    } else if (object.EqualToStringRaw(kSuffix_FormMethod)) {
        for (qov::VIndex i = 1; i <= object.GetLength(); ++i) {
            const qov::UniChar c = object.GetUniChar(i);
            if (c == u'{' || c == u'}')
                AppendEscape(c, path);
            else
                path.AppendUniChar(c);
        }
    } else {
        path += Escaped(object);
    }
}

void VMethodPath::GetPath(qov::VString& outPath) const
{
    outPath.Clear();
    switch (fKind) {
        case kProjectMethod:
            outPath = Escaped(fName);
            break;
        case kDatabaseMethod:
            outPath = kPrefix_DatabaseMethod;
            outPath += u'/';
            outPath += fName;
            break;
        case kProjectForm:
            outPath = kPrefix_ProjectForm;
            outPath += u'/';
            outPath += Escaped(fName);
            outPath += u'/';
            _AppendObjectPart(fObjectName, outPath);
            break;
        case kTrigger:
            outPath = kPrefix_Trigger;
            outPath += u'/';
            outPath += Escaped(fTableName);
            break;
        case kTableForm:
            outPath = kPrefix_TableForm;
            outPath += u'/';
            outPath += Escaped(fTableName);
            outPath += u'/';
            outPath += Escaped(fName);
            outPath += u'/';
            _AppendObjectPart(fObjectName, outPath);
            break;
        default:
            outPath = fPath;
            break;
    }
}

bool VMethodPath::IsTableFormMethod() const
{
    return fKind == kTableForm && !fTableName.IsEmpty() && !fName.IsEmpty();
}

bool VMethodPath::IsFormObjectMethod() const
{
    return !fObjectName.IsEmpty() && ((fKind == kProjectForm && !fName.IsEmpty()) || IsTableFormMethod());
}

void VMethodPath::EncodePartOfMethodPath(qov::VString& text)
{
    if (text.IsEmpty())
        return;
    qov::VString out;
    for (qov::VIndex i = 1; i <= text.GetLength(); ++i) {
        const qov::UniChar c = text.GetUniChar(i);
        if (IsEscaped(c))
            AppendEscape(c, out);
        else
            out.AppendUniChar(c);
    }
    text = out;
}

void VMethodPath::DecodePartOfMethodPath(qov::VString& text)
{
    if (text.IsEmpty())
        return;
    const qov::VIndex n = text.GetLength();
    qov::VString out;
    for (qov::VIndex i = 1; i <= n; ++i) {
        const qov::UniChar c = text.GetUniChar(i);
        if (c != u'%') {
            out.AppendUniChar(c);
        } else if (i + 2 <= n) {
            qov::VString hex;
            hex.AppendUniChar(text.GetUniChar(i + 1));
            hex.AppendUniChar(text.GetUniChar(i + 2));
            out.AppendUniChar(qov::UniChar(hex.GetHexLong() & 0xFFFF));
            i += 2;
        }
    }
    text = out;
}

bool VMethodPath::GetDatabaseMethodPathName(int32_t number, qov::VString& outName)
{
    if (number < 1 || number > 16)
        return false;
    outName = qov::VString(kDatabaseMethodPathNames[number]);
    return true;
}

bool VMethodPath::GetDatabaseMethodIndexFromPathName(const qov::VString& name, int32_t& outNumber)
{
    outNumber = 0;
    if (!name.IsEmpty())
        for (int32_t i = 0; i < 17; ++i)
            if (name.EqualToString(qov::VString(kDatabaseMethodPathNames[i]))) {
                outNumber = i;
                break;
            }
    return outNumber >= 1 && outNumber <= 16;
}
