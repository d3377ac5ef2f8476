// Whole files kept by the server.
#include "network/ZqServerFiles.h"

#include <fstream>
#include <iterator>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/errors/VToolboxErrors.h"
#include "platform/fundo/files/VFile.h"
#include "platform/fundo/files/VFolder.h"

using namespace qov;

namespace {

VError Raise(VError inError)
{
    VErrorBase* error = new VErrorBase(inError);
    VErrorTaskContext::GetCurrent().PushError(error);
    error->Release();
    return inError;
}

bool IsPlainName(const VString& inName)
{
    const std::u16string_view name = inName.View();
    if (name.empty() || name == u"." || name == u"..")
        return false;
    return name.find_first_of(u"/\\:") == std::u16string_view::npos && name.find(u'\0') == std::u16string_view::npos;
}

}  // namespace

VError WriteFileOnServer(int32_t inFolderKind, const VString& inName, const void* inData, int32_t inLength)
{
    if (inLength < 0)
        return Raise(MAKE_VERROR(FourCC("qov "), 3));
    StZqRequest request(kZqRequestWriteFile);
    VStream* out = request->GetOutputStream();
    inName.WriteToStream(out);
    out->PutLong(inFolderKind);
    out->PutLong(inLength);
    if (inLength > 0)
        out->PutData(inData, VSize(inLength));
    return request->Send();
}

VError ReadFileOnServer(int32_t inFolderKind, const VString& inName, std::vector<uint8_t>& outBuffer)
{
    outBuffer.clear();
    StZqRequest request(kZqRequestReadFile);
    VStream* out = request->GetOutputStream();
    inName.WriteToStream(out);
    out->PutLong(inFolderKind);
    VError err = request->Send();
    if (err != VE_OK)
        return err;
    sLONG length = 0;
    if (request->GetInputStream()->GetLong(length) != VE_OK)
        return Raise(MAKE_VERROR(FourCC("qov "), 100));
    if (length <= 0)
        return VE_OK;
    outBuffer.resize(size_t(length));
    err = request->GetInputStream()->GetData(outBuffer.data(), VSize(length));
    if (err != VE_OK)
        outBuffer.clear();
    return err;
}

void VZqServerFileHandler::Register(VZqServerDispatcher& ioDispatcher)
{
    ioDispatcher.SetHandler(kZqRequestReadFile, this);
    ioDispatcher.SetHandler(kZqRequestWriteFile, this);
}

VError VZqServerFileHandler::HandleRequest(const VZqServerSession&, int16_t inNumber, VStream& inBody,
                                           VStream& outReply)
{
    VString name;
    sLONG kind = 0;
    if (name.ReadFromStream(&inBody) != VE_OK || inBody.GetLong(kind) != VE_OK)
        return VE_STREAM_EOF;
    if (!IsPlainName(name))
        return kErrServerFileRefused;
    VRefPtr<VFolder> folder(fResolver ? fResolver(kind) : nullptr, VRefPtr<VFolder>::AdoptTag{});
    if (!folder)
        return kErrServerFileRefused;
    std::string path = folder->GetPath().GetPosixUTF8();
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name.ToUTF8();
    if (inNumber == kZqRequestReadFile) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes;
        if (in)
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        outReply.PutLong(sLONG(bytes.size()));
        if (!bytes.empty())
            outReply.PutData(bytes.data(), VSize(bytes.size()));
        return VE_OK;
    }
    if (inNumber != kZqRequestWriteFile)
        return kErrUnknownRequest;
    sLONG length = 0;
    if (inBody.GetLong(length) != VE_OK || length < 0)
        return VE_STREAM_EOF;
    std::vector<char> bytes(static_cast<size_t>(length));
    if (length > 0 && inBody.GetData(bytes.data(), VSize(length)) != VE_OK)
        return VE_STREAM_EOF;
    if (!folder->Exists() && folder->Create() != VE_OK)
        return kErrServerFileRefused;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    file.close();
    return file ? VE_OK : MAKE_VERROR(FourCC("qov "), 100);
}
