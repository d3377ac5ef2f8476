// Whole files kept by the server in its folders, by folder kind and name: the client's read and
// write, and the server's side of the two requests.
//
//   42 read   request: file name (string value), folder kind (32-bit)
//             reply:   length (32-bit), then that many bytes
//   43 write  request: file name (string value), folder kind (32-bit), length (32-bit), the bytes
//             reply:   none
// Integers in the request's byte order. The name is one file name in the folder: a name with a
// path separator, "." or ".." is refused, so no request reaches outside the folder.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "network/VZqServerRequests.h"

namespace qov {
class VFolder;
}

constexpr int16_t kZqRequestReadFile = 42;
constexpr int16_t kZqRequestWriteFile = 43;

// Answered to a file name that is not one name in the folder, or a folder kind the server keeps
// no files in.
constexpr qov::VError kErrServerFileRefused = qov::MAKE_VERROR(qov::FourCC("ZqNT"), 5);

// On the current process's connection; the request's error, VE_OK when done. A negative length
// is refused before anything is sent.
qov::VError WriteFileOnServer(int32_t inFolderKind, const qov::VString& inName, const void* inData, int32_t inLength);
// The whole file into the buffer (emptied on an error).
qov::VError ReadFileOnServer(int32_t inFolderKind, const qov::VString& inName, std::vector<uint8_t>& outBuffer);

class VZqServerFileHandler : public IZqServerRequestHandler {
public:
    // The folder of a kind on the server (a new reference), null for a kind it keeps no files in.
    using FolderResolver = std::function<qov::VFolder*(int32_t inKind)>;
    explicit VZqServerFileHandler(FolderResolver inResolver) : fResolver(std::move(inResolver)) {}

    void Register(VZqServerDispatcher& ioDispatcher);
    // A missing file reads as empty.
    qov::VError HandleRequest(const VZqServerSession& inSession, int16_t inNumber, qov::VStream& inBody,
                              qov::VStream& outReply) override;

private:
    FolderResolver fResolver;
};
