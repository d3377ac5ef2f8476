// The shared connection of a remote database, guarded by its lock.
#include "network/VZqSharedConnection.h"

void VZqSharedConnection::Set(std::unique_ptr<IZqServerConnection> inConnection)
{
    qov::StLocker hold(&fLock);
    fConnection = std::move(inConnection);
}

IZqServerConnection* VZqSharedConnection::Retain()
{
    fLock.Lock();
    return fConnection.get();
}

void VZqSharedConnection::Release(IZqServerConnection* /*inConnection*/)
{
    fLock.Unlock();
}

void VZqSharedConnection::CloseAndDelete()
{
    qov::StLocker hold(&fLock);
    fConnection.reset();
}

bool VZqSharedConnection::HasConnection()
{
    qov::StLocker hold(&fLock);
    return fConnection != nullptr;
}
