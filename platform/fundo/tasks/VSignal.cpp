#include "platform/fundo/tasks/VSignal.h"

#include <algorithm>

#include "platform/fundo/tasks/VMessage.h"
#include "platform/fundo/tasks/VTask.h"

namespace qov {

VSignalBase::~VSignalBase()
{
    std::lock_guard<std::mutex> lock(fMutex);
    for (Connection& connection : fConnections) {
        *connection.fConnected = false;
        ReleaseRefCountable(&connection.fTask);
    }
}

void VSignalBase::_Connect(const void* inOwner, VTask* inTask, std::shared_ptr<void> inHandler)
{
    VTask* task = inTask ? inTask : VTask::GetCurrent();
    Connection connection{inOwner, RetainRefCountable(task), std::move(inHandler), std::make_shared<bool>(true)};
    std::lock_guard<std::mutex> lock(fMutex);
    fConnections.push_back(std::move(connection));
}

void VSignalBase::Disconnect(const void* inOwner)
{
    std::vector<Connection> removed;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto keep = std::stable_partition(fConnections.begin(), fConnections.end(),
                                          [inOwner](const Connection& c) { return c.fOwner != inOwner; });
        removed.assign(std::make_move_iterator(keep), std::make_move_iterator(fConnections.end()));
        fConnections.erase(keep, fConnections.end());
    }
    for (Connection& connection : removed) {
        *connection.fConnected = false;
        ReleaseRefCountable(&connection.fTask);
    }
}

bool VSignalBase::IsConnected(const void* inOwner) const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return std::any_of(fConnections.begin(), fConnections.end(), [inOwner](const Connection& c) { return c.fOwner == inOwner; });
}

VIndex VSignalBase::GetConnectionCount() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return VIndex(fConnections.size());
}

std::vector<VSignalBase::Connection> VSignalBase::_RetainConnections() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    std::vector<Connection> copy = fConnections;
    for (Connection& connection : copy)
        RetainRefCountable(connection.fTask);
    return copy;
}

void VSignalBase::_ReleaseConnections(std::vector<Connection>& ioConnections)
{
    for (Connection& connection : ioConnections)
        ReleaseRefCountable(&connection.fTask);
}

void VSignalBase::_Deliver(const Connection& inConnection, std::function<void()> inCall) const
{
    VTask* target = inConnection.fTask;
    const bool sameTask = target == VTask::GetCurrent();
    if (sameTask && fMode != ESM_Asynchronous) {
        inCall();
        return;
    }
    if (target->IsDead())
        return;   // nobody left to run it
    VRefPtr<VMessage> message = VRefPtr<VMessage>::AdoptRef(new VFunctionMessage(std::move(inCall)));
    if (fMode == ESM_Synchronous)
        message->PostToAndWaitExecutingMessages(target, -1);
    else
        message->PostTo(target);
}

}  // namespace qov
