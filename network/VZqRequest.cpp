// Requests of a process to the server.
#include "network/VZqRequest.h"

#include "app/tasks/VZqTask.h"
#include "network/ZqNetworkLayer.h"

#include <atomic>
#include <mutex>
#include <set>

#include "platform/fundo/errors/VErrorBase.h"
#include "platform/fundo/errors/VErrorContext.h"
#include "platform/fundo/errors/VToolboxErrors.h"
#include "platform/fundo/tasks/VTask.h"
#include "platform/fundo/tasks/VTaskMgr.h"

namespace {

// The language's errors travel in replies under their own component.
constexpr qov::OsType kLanguageComponent = qov::FourCC("ZqRT");

qov::VTaskDataKey ConnectionKey()
{
    static const qov::VTaskDataKey key = qov::VTaskMgr::CreateDataKey();
    return key;
}

std::atomic<bool> sConnectionFailedFatally{false};

// The connections processes took, until they are closed or go. The lock is held while deinitcomm
// closes them, so a connection cannot go under it.
std::recursive_mutex sOpenLock;
std::set<IZqServerConnection*>& OpenConnections()
{
    static std::set<IZqServerConnection*> connections;
    return connections;
}

}  // namespace

bool VZqRequest::HasConnectionFailedFatally()
{
    return sConnectionFailedFatally;
}

void VZqRequest::SetConnectionFailedFatally(bool failed)
{
    sConnectionFailedFatally = failed;
}

VZqRequest::VZqRequest(int16_t number) : fNumber(number) {}

VZqRequest* VZqRequest::Create(int16_t number)
{
    auto* request = new VZqRequest(number);
    const IZqServerConnection* connection = GetProcessConnection();
    const bool swap = connection != nullptr && connection->PeerHasOtherByteOrder();
    request->fOutput.SetNeedSwap(swap);
    request->fInput.SetNeedSwap(swap);
    request->fOutput.OpenWriting();
    return request;
}

IZqServerConnection* VZqRequest::GetProcessConnection()
{
    return static_cast<IZqServerConnection*>(qov::VTask::GetCurrentData(ConnectionKey()));
}

void VZqRequest::SetProcessConnection(IZqServerConnection* connection)
{
    qov::VTask::SetCurrentData(ConnectionKey(), connection);
    if (connection != nullptr) {
        std::lock_guard<std::recursive_mutex> lock(sOpenLock);
        OpenConnections().insert(connection);
    }
    if (VZqTask* process = GetCurrentZqTask())
        process->SetClientConnectionID(connection);
}

IZqServerConnection::~IZqServerConnection()
{
    std::lock_guard<std::recursive_mutex> lock(sOpenLock);
    OpenConnections().erase(this);
}

void closecomm(IZqServerConnection* connection)
{
    if (connection == nullptr)
        return;
    connection->Close();
    std::lock_guard<std::recursive_mutex> lock(sOpenLock);
    OpenConnections().erase(connection);
}

void deinitcomm()
{
    std::lock_guard<std::recursive_mutex> lock(sOpenLock);
    std::set<IZqServerConnection*> open;
    open.swap(OpenConnections());
    for (IZqServerConnection* connection : open)
        connection->Close();
    ZqNetworkLayerDidEnd();
}

void GetIpClient(const IZqServerConnection* connection, qov::VString& outAddress)
{
    outAddress = connection != nullptr ? connection->GetPeerAddress() : qov::VString();
}

qov::VError VZqRequest::Send()
{
    fOutput.CloseWriting();
    IZqServerConnection* connection = GetProcessConnection();
    if (connection == nullptr) {
        fError = kErrNoServerConnection;
        qov::VErrorBase* error = new qov::VErrorBase(fError);
        qov::VErrorTaskContext::GetCurrent().PushError(error);
        error->Release();
        return fError;
    }
    fError = connection->Send(fNumber, fOutput.GetDataPtr(), fOutput.GetDataSize(), fInput);
    fInput.OpenReading();
    return fError;
}

int16_t VZqRequest::GetErrorZq() const
{
    if (fError == qov::VE_OK)
        return 0;
    if (qov::COMPONENT_FROM_VERROR(fError) == kLanguageComponent)
        return int16_t(qov::ERRCODE_FROM_VERROR(fError));
    if (fError == qov::VE_NOT_ENOUGH_MEMORY)
        return -108;
    return -1;
}
