// Code descriptors: resolving, comparing, labels, titles, method paths and the stream form.
#include "language/interpreter/VCodeDescriptor.h"

#include <vector>

#include "dbbinding/interface/VZqDatabase.h"
#include "language/interpreter/VMethodPath.h"
#include "language/text/LegacyInterface.h"
#include "platform/fundo/errors/VToolboxErrors.h"
#include "platform/fundo/streams/VStream.h"

using qov::VError;
using qov::VString;
using qov::VE_OK;

namespace {

// A table reference with more path entries than a relation path can hold.
constexpr VError kErrTooManyPathEntries = qov::VE_UNKNOWN_ERROR;
constexpr int16_t kMaxPathEntries = 5;
constexpr qov::OsType kMethodResourceType = qov::FourCC("CCZq");

VError WriteTableRef(qov::VStream& stream, int16_t table)
{
    stream.PutWord(table);
    if (table != 0) {
        stream.PutWord(0);   // field number: the table itself
        stream.PutWord(0);   // no path entries
    }
    return stream.GetError();
}

VError ReadTableRef(qov::VStream& stream, int32_t /*version*/, int16_t& outTable)
{
    outTable = 0;
    int16_t table = 0;
    if (VError error = stream.GetWord(table); error != VE_OK)
        return error;
    if (table == 0)
        return VE_OK;
    stream.GetWord();   // field number
    const int16_t count = stream.GetWord();
    if (stream.GetError() != VE_OK)
        return stream.GetError();
    if (count < 0 || count > kMaxPathEntries)
        return stream.SetError(kErrTooManyPathEntries);
    for (int16_t i = 0; i < count; ++i)
        stream.GetWord();
    if (stream.GetError() == VE_OK)
        outTable = table;
    return stream.GetError();
}

std::vector<VString>& DatabaseMethodNames()
{
    // Preemptive processes ask for these names too: the list is filled once under the guard of
    // the local static.
    static std::vector<VString> sNames = [] {
        std::vector<VString> names;
        if (IZqStringLocalizer* localizer = GetZqStringLocalizer(); localizer != nullptr)
            localizer->GetGroupStrings(VString("DatabaseMethodNames"), names);
        return names;
    }();
    return sNames;
}

}  // namespace

// --- Base

bool VCodeDescriptor::IsEditionAllowed() const
{
    return fDatabase != nullptr && fDatabase->IsObjectEditable(kMethodResourceType, fMethodID);
}

VError VCodeDescriptor::WriteToStream(qov::VStream& stream) const
{
    stream.PutLong(fMethodID);
    stream.PutWord(int16_t(fKind));
    VString id;
    if (fDatabase != nullptr)
        fDatabase->GetID(id);
    stream.PutValue(id, false);
    return stream.GetError();
}

VError VCodeDescriptor::ReadFromStream(qov::VStream& stream, int32_t /*version*/)
{
    fMethodID = stream.GetLong();
    stream.GetWord();   // the kind again
    VString id;
    stream.GetValue(id);
    if (stream.GetError() != VE_OK)
        return stream.GetError();
    VZqDatabase* application = VZqDatabase::GetApplicationDatabase();
    fDatabase = application != nullptr ? application->FindDatabaseWithID(id) : nullptr;
    return VE_OK;
}

bool VCodeDescriptor::GetMethodPath(VMethodPath& outPath)
{
    outPath.Clear();
    return false;
}

bool VCodeDescriptor::IsEqual(VCodeDescriptor& other)
{
    Validate();
    other.Validate();
    return fKind == other.fKind && fMethodID == other.fMethodID && fDatabase == other.fDatabase;
}

VCodeDescriptor* VCodeDescriptor::NewCodeDesc(int32_t kind)
{
    switch (kind) {
        case kCodeType_ProjectMethod:
            return new VProjectMethodDesc;
        case kCodeType_FormObjectMethod:
            return new VFormObjectMethodDesc;
        case kCodeType_FormMethod:
            return new VFormMethodDesc;
        case kCodeType_DatabaseMethod:
            return new VDatabaseMethodDesc;
        case kCodeType_Trigger:
            return new VTriggerMethodDesc;
        default:
            return nullptr;
    }
}

VError VCodeDescriptor::WriteCodeDescToStream(qov::VStream& stream, const VCodeDescriptor& descriptor)
{
    stream.PutWord(int16_t(descriptor.fKind));
    descriptor.WriteToStream(stream);
    return stream.GetError();
}

VError VCodeDescriptor::ReadCodeDescFromStream(qov::VStream& stream, int32_t version, VCodeDescriptor*& outDescriptor)
{
    outDescriptor = nullptr;
    int16_t kind = 0;
    VError error = stream.GetWord(kind);
    if (error != VE_OK)
        return error;
    if (kind == kCodeType_TagParser) {
        // Tag parser code is written but never read back as a descriptor: its record (the base
        // part only) is read through so that the records after it stay in step.
        VTagParserDesc skipped(nullptr);
        error = skipped.VCodeDescriptor::ReadFromStream(stream, version);
        return error;
    }
    VCodeDescriptor* descriptor = NewCodeDesc(kind);
    if (descriptor == nullptr)
        return error;
    error = descriptor->ReadFromStream(stream, version);
    if (error != VE_OK) {
        descriptor->Release();
        return error;
    }
    outDescriptor = descriptor;
    return VE_OK;
}

void VCodeDescriptor::GetDatabaseMethodName(int32_t number, VString& ioText)
{
    const std::vector<VString>& names = DatabaseMethodNames();
    if (number >= 1 && size_t(number) <= names.size())
        ioText = names[size_t(number) - 1];
}

VDBZqTableProxy* VCodeDescriptor::_TableProxy(int16_t table) const
{
    return fDatabase != nullptr && table != 0 ? fDatabase->GetCritHandle(table) : nullptr;
}

bool VCodeDescriptor::_TableName(int16_t table, bool decorated, VString& outName) const
{
    outName.Clear();
    return fDatabase != nullptr && table != 0 && fDatabase->GetTableName(table, decorated, outName);
}

// --- Project methods

bool VProjectMethodDesc::Validate()
{
    if (!fResolved && fDatabase != nullptr) {
        VString name;
        VZqDatabase::MethodInfo info;
        info.name = &name;
        if (fDatabase->GetMethodInfo(fMethodID, info)) {
            fName = name;
            fResolved = true;
        }
    }
    return fResolved;
}

void VProjectMethodDesc::GetMethodName(VString& ioText)
{
    if (Validate())
        ioText = fName;
}

void VProjectMethodDesc::GetLabelString(VString& outText, bool decorated)
{
    if (!fName.IsEmpty()) {
        outText = fName;
        return;
    }
    outText.Clear();
    if (fDatabase == nullptr)
        return;
    VString name;
    VString decoratedName;
    VZqDatabase::MethodInfo info;
    info.name = &name;
    info.decoratedName = &decoratedName;
    if (fDatabase->GetMethodInfo(fMethodID, info))
        outText = decorated ? decoratedName : name;
}

bool VProjectMethodDesc::IsCompilerMethod()
{
    VString label;
    GetLabelString(label, true);
    return label.BeginsWith(VString("Compiler_"));
}

void VProjectMethodDesc::GetEditorWindowTitle(VString& outText)
{
    outText.Clear();
    if (fMethodID != 0)
        fResolved = false;
    if (Validate()) {
        LocalizeZqString(36, 5, outText);
        outText += fName;
    }
}

VError VProjectMethodDesc::ReadFromStream(qov::VStream& stream, int32_t version)
{
    fResolved = false;
    fName.Clear();
    return VCodeDescriptor::ReadFromStream(stream, version);
}

bool VProjectMethodDesc::GetMethodPath(VMethodPath& outPath)
{
    outPath.Clear();
    if (!Validate())
        return false;
    outPath.InitFromProjectMethod(fName);
    return true;
}

bool VProjectMethodDesc::DoMatch(VCodeDescriptor& other)
{
    auto* project = dynamic_cast<VProjectMethodDesc*>(&other);
    return project != nullptr && Validate() && project->Validate() && fName.EqualToString(project->fName);
}

// --- Form methods

VCodeDescriptor* VFormMethodDesc::Create(VZqDatabase* database, int16_t table, int32_t formMethodID, int32_t formID,
                                         const VString& formName)
{
    VZqDatabase::MethodInfo info;
    if (database != nullptr && database->GetMethodInfo(formMethodID, info))
        return new VProjectMethodDesc(database, formMethodID);
    return new VFormMethodDesc(database, table, formMethodID, formID, formName);
}

bool VFormMethodDesc::Validate()
{
    if (!fResolved && fDatabase != nullptr && fFormID != 0) {
        VString name;
        VZqDatabase::FormInfo info;
        info.name = &name;
        if (fDatabase->GetFormInfo(fTable, fFormID, VString(), info)) {
            fFormName = name;
            fMethodID = info.methodId;
            fResolved = true;
        }
    }
    return fResolved;
}

void VFormMethodDesc::GetLabelString(VString& outText, bool decorated)
{
    Validate();
    outText = fFormName;
    if (decorated && fDatabase != nullptr) {
        VString decoratedName;
        VZqDatabase::FormInfo info;
        info.decoratedName = &decoratedName;
        if (fDatabase->GetFormInfo(fTable, 0, fFormName, info))
            outText = decoratedName;
    }
}

void VFormMethodDesc::GetEditorWindowTitle(VString& outText)
{
    outText.Clear();
    if (fDatabase == nullptr || !Validate())
        return;
    VZqDatabase::FormInfo info;
    info.windowTitle = &outText;
    if (!fDatabase->GetFormInfo(fTable, fFormID, fFormName, info))
        outText.Clear();
}

VError VFormMethodDesc::ReadFromStream(qov::VStream& stream, int32_t version)
{
    fResolved = false;
    fFormName.Clear();
    if (VError error = VCodeDescriptor::ReadFromStream(stream, version); error != VE_OK)
        return error;
    if (VError error = ReadTableRef(stream, version, fTable); error != VE_OK)
        return error;
    fFormID = stream.GetLong();
    return stream.GetError();
}

VError VFormMethodDesc::WriteToStream(qov::VStream& stream) const
{
    VCodeDescriptor::WriteToStream(stream);
    WriteTableRef(stream, fTable);
    stream.PutLong(fFormID);
    return stream.GetError();
}

bool VFormMethodDesc::GetMethodPath(VMethodPath& outPath)
{
    outPath.Clear();
    if (fDatabase == nullptr || !Validate())
        return false;
    VString name;
    VZqDatabase::FormInfo info;
    info.name = &name;
    if (!fDatabase->GetFormInfo(fTable, fFormID, fFormName, info))
        return false;
    VString tableName;
    if (info.hasTable && _TableName(fTable, false, tableName))
        outPath.InitFromTableFormMethod(tableName, name);
    else
        outPath.InitFromProjectFormMethod(name);
    return true;
}

bool VFormMethodDesc::DoMatch(VCodeDescriptor& other)
{
    auto* form = dynamic_cast<VFormMethodDesc*>(&other);
    return form != nullptr && Validate() && form->Validate() && fTable == form->fTable &&
           fFormName.EqualToString(form->fFormName);
}

// --- Form object methods

VCodeDescriptor* VFormObjectMethodDesc::Create(VZqDatabase* database, int16_t table, int32_t formID,
                                               int32_t methodID, const VString& formName, const VString& objectName,
                                               const VString& variableName)
{
    VZqDatabase::MethodInfo info;
    if (database != nullptr && database->GetMethodInfo(methodID, info))
        return new VProjectMethodDesc(database, methodID);
    return new VFormObjectMethodDesc(database, table, formID, methodID, formName, objectName, variableName);
}

bool VFormObjectMethodDesc::Validate()
{
    if (!fResolved && fDatabase != nullptr && fFormID != 0) {
        VString name;
        VZqDatabase::FormInfo info;
        info.name = &name;
        if (fDatabase->GetFormInfo(fTable, fFormID, VString(), info)) {
            fFormName = name;
            fResolved = true;
        }
    }
    return fResolved;
}

void VFormObjectMethodDesc::_Label(VString& outText, bool decorated, const VString& objectPart)
{
    outText.Clear();
    if (fDatabase == nullptr)
        return;
    VString name;
    VString decoratedName;
    VZqDatabase::FormInfo info;
    info.name = &name;
    info.decoratedName = &decoratedName;
    if (fDatabase->GetFormInfo(fTable, fFormID, fFormName, info))
        outText = decorated ? decoratedName : name;
    else
        outText = fFormName;
    outText += VString(".");
    outText += objectPart;
    if (decorated && !fDatabase->IsHostDatabase()) {
        VString databaseName;
        fDatabase->GetName(databaseName);
        outText += VString(" (");
        outText += databaseName;
        outText += VString(")");
    }
}

void VFormObjectMethodDesc::GetLabelString(VString& outText, bool decorated)
{
    _Label(outText, decorated, fObjectName);
}

void VFormObjectMethodDesc::GetLabelStringUsingVariableName(VString& outText)
{
    _Label(outText, false, fVariableName);
}

void VFormObjectMethodDesc::GetEditorWindowTitle(VString& outText)
{
    VString label;
    GetLabelString(label, true);
    LocalizeZqString(36, 9, outText);
    outText += label;
}

VError VFormObjectMethodDesc::ReadFromStream(qov::VStream& stream, int32_t version)
{
    fResolved = false;
    fFormName.Clear();
    fVariableName.Clear();
    if (VError error = VCodeDescriptor::ReadFromStream(stream, version); error != VE_OK)
        return error;
    if (VError error = ReadTableRef(stream, version, fTable); error != VE_OK)
        return error;
    fFormID = stream.GetLong();
    stream.GetValue(fObjectName);
    return stream.GetError();
}

VError VFormObjectMethodDesc::WriteToStream(qov::VStream& stream) const
{
    VCodeDescriptor::WriteToStream(stream);
    WriteTableRef(stream, fTable);
    stream.PutLong(fFormID);
    stream.PutValue(fObjectName, false);
    return stream.GetError();
}

bool VFormObjectMethodDesc::GetMethodPath(VMethodPath& outPath)
{
    outPath.Clear();
    if (!Validate())
        return false;
    VString tableName;
    if (fTable != 0 && _TableName(fTable, false, tableName))
        outPath.InitFromTableFormObjectMethod(tableName, fFormName, fObjectName);
    else
        outPath.InitFromProjectFormObjectMethod(fFormName, fObjectName);
    return true;
}

bool VFormObjectMethodDesc::DoMatch(VCodeDescriptor& other)
{
    auto* object = dynamic_cast<VFormObjectMethodDesc*>(&other);
    return object != nullptr && fTable == object->fTable && fFormName.EqualToString(object->fFormName) &&
           fObjectName.EqualToString(object->fObjectName);
}

// --- Triggers

void VTriggerMethodDesc::GetLabelString(VString& outText, bool decorated)
{
    LocalizeZqString(852, 52, outText);
    VString name;
    if (_TableName(fTable, decorated, name))
        outText += name;
}

void VTriggerMethodDesc::GetEditorWindowTitle(VString& outText)
{
    LocalizeZqString(36, 2, outText);
    VString name;
    if (_TableName(fTable, false, name))
        outText += name;
}

VError VTriggerMethodDesc::ReadFromStream(qov::VStream& stream, int32_t version)
{
    if (VError error = VCodeDescriptor::ReadFromStream(stream, version); error != VE_OK)
        return error;
    return ReadTableRef(stream, version, fTable);
}

VError VTriggerMethodDesc::WriteToStream(qov::VStream& stream) const
{
    VCodeDescriptor::WriteToStream(stream);
    return WriteTableRef(stream, fTable);
}

bool VTriggerMethodDesc::GetMethodPath(VMethodPath& outPath)
{
    outPath.Clear();
    VString name;
    _TableName(fTable, false, name);
    outPath.InitFromTriggerMethod(name);
    return true;
}

bool VTriggerMethodDesc::DoMatch(VCodeDescriptor& other)
{
    auto* trigger = dynamic_cast<VTriggerMethodDesc*>(&other);
    return trigger != nullptr && fTable == trigger->fTable;
}

// --- Database methods

void VDatabaseMethodDesc::GetLabelString(VString& outText, bool /*decorated*/)
{
    GetDatabaseMethodName(fNumber, outText);
}

void VDatabaseMethodDesc::GetEditorWindowTitle(VString& outText)
{
    GetDatabaseMethodName(fNumber, outText);
}

VError VDatabaseMethodDesc::ReadFromStream(qov::VStream& stream, int32_t version)
{
    if (VError error = VCodeDescriptor::ReadFromStream(stream, version); error != VE_OK)
        return error;
    fNumber = stream.GetWord();
    return stream.GetError();
}

VError VDatabaseMethodDesc::WriteToStream(qov::VStream& stream) const
{
    VCodeDescriptor::WriteToStream(stream);
    stream.PutWord(fNumber);
    return stream.GetError();
}

bool VDatabaseMethodDesc::GetMethodPath(VMethodPath& outPath)
{
    outPath.Clear();
    VString name;
    if (!VMethodPath::GetDatabaseMethodPathName(fNumber, name))
        return false;
    outPath.InitFromDatabaseMethod(name);
    return true;
}

bool VDatabaseMethodDesc::DoMatch(VCodeDescriptor& other)
{
    auto* method = dynamic_cast<VDatabaseMethodDesc*>(&other);
    return method != nullptr && fNumber == method->fNumber;
}

// --- Tag parser code

void VTagParserDesc::GetLabelString(VString& outText, bool /*decorated*/)
{
    LocalizeZqString(852, 50, outText);
}
