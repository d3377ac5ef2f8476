#include "platform/fundo/errors/VErrorBase.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/fundo/bags/VValueBag.h"
#include "platform/fundo/errors/ILocalizer.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/json/VJSONErrors.h"
#include "platform/fundo/process/VProcess.h"
#include "platform/fundo/strings/VString.h"

namespace qov {

namespace {

std::mutex& ErrorBaseLocalizerMutex()
{
    static std::mutex sMutex;
    return sMutex;
}

std::map<OsType, ILocalizer*>& ErrorBaseLocalizers()
{
    static std::map<OsType, ILocalizer*> sLocalizers;
    return sLocalizers;
}

std::atomic<VErrorBase::TaskInfoProvider> sErrorBaseTaskInfoProvider{nullptr};

// English texts of the toolbox's own codes, used when no localizer answers for 'qov '. Parameters
// in braces are filled from the error's bag.
const char* ErrorBaseBuiltInText(VError inError)
{
    switch (inError) {
        case VE_UNKNOWN_ERROR: return "An error occurred.";
        case VE_UNSUPPORTED_OPERATION: return "The operation is not supported.";
        case VE_BAD_ARGUMENT: return "An argument is not valid.";
        case VE_NOT_ENOUGH_MEMORY: return "Not enough memory.";
        case VE_STREAM_CANNOT_READ: return "The data cannot be read.";
        case VE_STREAM_NO_BUFFER: return "The stream has no buffer.";
        case VE_STREAM_ALREADY_OPENED: return "The stream is already open.";
        case VE_STREAM_NOT_OPENED_FOR_READING: return "The stream is not open for reading.";
        case VE_STREAM_NOT_OPENED_FOR_WRITING: return "The stream is not open for writing.";
        case VE_STREAM_CANNOT_FIND_SOURCE: return "The source of the stream cannot be found.";
        case VE_STREAM_BAD_DATA: return "The data is damaged or of an unknown kind.";
        case VE_STREAM_BAD_SIGNATURE: return "The data does not have the expected signature.";
        case VE_STREAM_CANNOT_SET_POS: return "The stream position or size cannot be set.";
        case VE_STREAM_EOF: return "The end of the data was reached.";
        case VE_STREAM_CANNOT_WRITE: return "The data cannot be written.";
        case VE_FILE_NOT_FOUND: return "The file \"{path}\" cannot be found.";
        case VE_FILE_CANNOT_OPEN: return "The file \"{path}\" cannot be opened.";
        case VE_FILE_CANNOT_READ: return "The file \"{path}\" cannot be read.";
        case VE_FILE_CANNOT_WRITE: return "The file \"{path}\" cannot be written.";
        case VE_FILE_CANNOT_CREATE: return "The file \"{path}\" cannot be created.";
        case VE_FILE_CANNOT_DELETE: return "The file \"{path}\" cannot be deleted.";
        case VE_FILE_LOCKED: return "The file \"{path}\" is locked.";
        case VE_FILE_CANNOT_RENAME: return "The file \"{path}\" cannot be renamed.";
        case VE_FILE_CANNOT_SET_SIZE: return "The size of the file \"{path}\" cannot be changed.";
        case VE_FILE_ALREADY_EXISTS: return "The file \"{path}\" already exists.";
        case VE_FILE_CANNOT_FLUSH: return "The file \"{path}\" cannot be saved to disk.";
        case VE_FILE_CANNOT_COPY: return "The file \"{path}\" cannot be copied.";
        case VE_FILE_CANNOT_GET_ATTRIBUTES: return "The properties of \"{path}\" cannot be read.";
        case VE_FILE_BAD_NAME: return "The path \"{path}\" is not valid.";
        case VE_FOLDER_NOT_FOUND: return "The folder \"{path}\" cannot be found.";
        case VE_FOLDER_CANNOT_CREATE: return "The folder \"{path}\" cannot be created.";
        case VE_FOLDER_CANNOT_DELETE: return "The folder \"{path}\" cannot be deleted.";
        case VE_FOLDER_ALREADY_EXISTS: return "A folder \"{path}\" is in the way.";
        case VE_FOLDER_CANNOT_RENAME: return "The folder \"{path}\" cannot be renamed.";
        case VE_DISK_FULL: return "The disk is full.";
        case VE_ACCESS_DENIED: return "Access to \"{path}\" is denied.";
        case VE_CRYPTO_FAILED: return "The cryptographic operation failed.";
        case VE_JSON_PARSE_ERROR: return "The JSON text is not valid at line {line}, column {column}: {message}.";
        case VE_JSON_TOO_DEEP: return "The JSON objects and arrays are nested too deep.";
        case VE_JSON_CYCLE: return "The JSON object or array contains itself.";
        case VE_JSON_BINARY_BAD_DATA: return "The binary JSON data is damaged or of an unknown version.";
        case VE_JSON_BINARY_UNKNOWN_SIGNATURE: return "The binary JSON data holds an object of an unknown kind.";
        case VE_JSON_BINARY_CANNOT_WRITE: return "An object cannot be written in binary JSON form.";
        case VE_JSON_CUSTOM_OBJECT_FAILED: return "The object refused the operation or failed while doing it.";
        case VE_JSON_CANNOT_READ_FILE: return "The JSON file \"{path}\" cannot be read.";
        default: return nullptr;
    }
}

void ErrorBaseAppendSignature(VString& ioText, OsType inComponent)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((inComponent >> shift) & 0xFF);
        ioText.AppendChar((c >= 0x20 && c < 0x7F) ? c : '?');
    }
}

}  // namespace

VErrorBase::VErrorBase(VError inError, VNativeError inNativeError) : fError(inError), fNativeError(inNativeError)
{
    if (TaskInfoProvider provider = sErrorBaseTaskInfoProvider.load()) {
        fTaskName = std::make_unique<VString>();
        provider(fTaskID, fTaskName.get());
    }
}

VErrorBase::VErrorBase(VError inError, const VValueBag* inParameters) : VErrorBase(inError, VNE_OK)
{
    if (inParameters != nullptr)
        fBag = new VValueBag(*inParameters);
}

VErrorBase::VErrorBase(const VErrorBase& inOther)
    : VObject(inOther), IRefCountable(), fError(inOther.fError), fNativeError(inOther.fNativeError),
      fTaskID(inOther.fTaskID)
{
    if (inOther.fBag != nullptr)
        fBag = new VValueBag(*inOther.fBag);
    if (inOther.fTaskName)
        fTaskName = std::make_unique<VString>(*inOther.fTaskName);
}

VErrorBase::~VErrorBase()
{
    ReleaseRefCountable(&fBag);
}

const VValueBag& VErrorBase::GetBag() const
{
    if (fBag == nullptr)
        fBag = new VValueBag();
    return *fBag;
}

VValueBag& VErrorBase::GetBag()
{
    if (fBag == nullptr)
        fBag = new VValueBag();
    return *fBag;
}

void VErrorBase::SetParameter(const char* inName, const VString& inValue)
{
    GetBag().SetString(inName, inValue);
}

void VErrorBase::GetParameter(const char* inName, VString& outValue) const
{
    outValue.Clear();
    if (fBag == nullptr || !fBag->GetString(inName, outValue))
        outValue.Clear();
}

void VErrorBase::DebugDump(VString& outDump) const
{
    DumpToString(outDump);
}

void VErrorBase::GetErrorString(VString& outText) const
{
    outText.Clear();
    outText.AppendCString("Error ");
    outText.AppendLong(GetCode());
    outText.AppendCString(" (component '");
    ErrorBaseAppendSignature(outText, GetComponent());
    outText.AppendCString("')");
    if (fNativeError != VNE_OK) {
        outText.AppendCString(", system error ");
        outText.AppendLong(fNativeError);
    }
}

void VErrorBase::GetErrorDescription(VString& outText) const
{
    outText.Clear();
    bool found = false;
    // The component's own localizer, else the program's, else the built-in English text.
    ILocalizer* own = GetLocalizer(GetComponent());
    if (own != nullptr)
        found = own->LocalizeErrorMessage(fError, outText);
    if (!found) {
        ILocalizer* program = VProcess::Get()->GetLocalizer();
        if (program != nullptr && program != own) {
            outText.Clear();
            found = program->LocalizeErrorMessage(fError, outText);
        }
    }
    if (!found) {
        outText.Clear();
        if (GetComponent() == kCOMPONENT_TOOLBOX) {
            if (const char* text = ErrorBaseBuiltInText(fError)) {
                outText.FromCString(text);
                found = true;
            }
        }
    }
    if (found && fBag != nullptr)
        outText.Format(fBag, true);
    else if (found)
        outText.Format(nullptr, true);
}

void VErrorBase::GetActionDescription(VString& outText) const
{
    GetParameter("action_description", outText);
}

void VErrorBase::GetLocation(VString& outText) const
{
    GetParameter("location", outText);
}

void VErrorBase::GetTaskName(VString& outName, sLONG& outTaskID) const
{
    outTaskID = fTaskID;
    if (fTaskName)
        outName = *fTaskName;
    else
        outName.Clear();
}

void VErrorBase::DumpToString(VString& outText) const
{
    GetErrorString(outText);
    VString text;
    GetErrorDescription(text);
    if (!text.IsEmpty()) {
        outText.AppendCString("\n");
        outText.AppendString(text);
    }
    GetActionDescription(text);
    if (!text.IsEmpty()) {
        outText.AppendCString("\n");
        outText.AppendString(text);
    }
}

void VErrorBase::RegisterLocalizer(OsType inComponent, ILocalizer* inLocalizer)
{
    std::lock_guard lock(ErrorBaseLocalizerMutex());
    if (inLocalizer == nullptr)
        ErrorBaseLocalizers().erase(inComponent);
    else
        ErrorBaseLocalizers()[inComponent] = inLocalizer;
}

void VErrorBase::UnregisterLocalizer(OsType inComponent, ILocalizer* inLocalizer)
{
    std::lock_guard lock(ErrorBaseLocalizerMutex());
    auto found = ErrorBaseLocalizers().find(inComponent);
    if (found != ErrorBaseLocalizers().end() && (inLocalizer == nullptr || found->second == inLocalizer))
        ErrorBaseLocalizers().erase(found);
}

ILocalizer* VErrorBase::GetLocalizer(OsType inComponent)
{
    std::lock_guard lock(ErrorBaseLocalizerMutex());
    auto found = ErrorBaseLocalizers().find(inComponent);
    return found == ErrorBaseLocalizers().end() ? nullptr : found->second;
}

void VErrorBase::SetTaskInfoProvider(TaskInfoProvider inProvider)
{
    sErrorBaseTaskInfoProvider.store(inProvider);
}

// ---------------------------------------------------------------------------------------------
// Raising

VError vThrowError(VErrorBase* inError)
{
    if (inError == nullptr || inError->GetError() == VE_OK)
        return VE_OK;
    VErrorTaskContext::GetCurrent().PushError(inError);
    return inError->GetError();
}

VError vThrowError(VError inError)
{
    if (inError == VE_OK)
        return VE_OK;
    VRefPtr<VErrorBase> error(new VErrorBase(inError), VRefPtr<VErrorBase>::AdoptTag{});
    return vThrowError(error.Get());
}

VError vThrowError(VError inError, const VString& inParam1)
{
    if (inError == VE_OK)
        return VE_OK;
    VRefPtr<VErrorBase> error(new VErrorBase(inError), VRefPtr<VErrorBase>::AdoptTag{});
    error->SetParameter("p1", inParam1);
    return vThrowError(error.Get());
}

VError vThrowError(VError inError, const VString& inParam1, const VString& inParam2)
{
    if (inError == VE_OK)
        return VE_OK;
    VRefPtr<VErrorBase> error(new VErrorBase(inError), VRefPtr<VErrorBase>::AdoptTag{});
    error->SetParameter("p1", inParam1);
    error->SetParameter("p2", inParam2);
    return vThrowError(error.Get());
}

VError vThrowNativeError(VError inError, VNativeError inNativeError)
{
    if (inError == VE_OK)
        return VE_OK;
    VRefPtr<VErrorBase> error(new VErrorBase(inError, inNativeError), VRefPtr<VErrorBase>::AdoptTag{});
    return vThrowError(error.Get());
}

VError vThrowErrorWithPath(VError inError, const VString& inPath, VNativeError inNativeError)
{
    if (inError == VE_OK)
        return VE_OK;
    VRefPtr<VErrorBase> error(new VErrorBase(inError, inNativeError), VRefPtr<VErrorBase>::AdoptTag{});
    error->SetParameter("path", inPath);
    return vThrowError(error.Get());
}

VError vGetLastError()
{
    return VErrorTaskContext::GetCurrent().GetLastError();
}

}  // namespace qov
