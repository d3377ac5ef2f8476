// Signals: a trigger that calls every connected handler on the task each handler was connected for.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/fundo/base/VObject.h"

namespace qov {

class VTask;

// How a trigger reaches a handler whose task is not the triggering one, and whether it waits.
enum ESignalingMode : sLONG {
    // Runs on the handler's task; the trigger returns once it ran (at once when the trigger comes from
    // that task). The trigger executes its own messages meanwhile, so two tasks that trigger each
    // other do not deadlock.
    ESM_Synchronous = 1,
    // Always posted to the handler's task, also from that task itself: it runs when the task next
    // executes its messages.
    ESM_Asynchronous = 2,
    // At once when the trigger comes from the handler's task, otherwise posted to it.
    ESM_AsynchronousFromOtherTasks = 3
};

// The part of every signal that does not depend on the arguments.
class VSignalBase : public VObject {
public:
    explicit VSignalBase(ESignalingMode inMode) : fMode(inMode) {}
    ~VSignalBase() override;
    VSignalBase(const VSignalBase&) = delete;
    VSignalBase& operator=(const VSignalBase&) = delete;

    ESignalingMode GetSignalingMode() const { return fMode; }
    // Removes every connection made for the owner; a call already posted for it does not run.
    void Disconnect(const void* inOwner);
    bool IsConnected(const void* inOwner) const;
    VIndex GetConnectionCount() const;

protected:
    struct Connection {
        const void* fOwner;
        VTask* fTask;                           // one reference
        std::shared_ptr<void> fHandler;         // a std::function of the signal's arguments
        std::shared_ptr<bool> fConnected;       // cleared by Disconnect (read on the handler's task)
    };

    // inTask null: the calling task.
    void _Connect(const void* inOwner, VTask* inTask, std::shared_ptr<void> inHandler);
    std::vector<Connection> _RetainConnections() const;   // each task retained once more
    static void _ReleaseConnections(std::vector<Connection>& ioConnections);
    // Runs inCall for a connection according to the signalling mode.
    void _Deliver(const Connection& inConnection, std::function<void()> inCall) const;

private:
    ESignalingMode fMode;
    mutable std::mutex fMutex;
    std::vector<Connection> fConnections;
};

// A signal carrying the given arguments; they are copied for handlers that run later.
template <class... Args>
class VSignalT : public VSignalBase {
public:
    using Handler = std::function<void(Args...)>;

    explicit VSignalT(ESignalingMode inMode = ESM_Synchronous) : VSignalBase(inMode) {}

    // Connects a handler for a task (null: the calling task); the owner identifies it for Disconnect.
    void Connect(const void* inOwner, VTask* inTask, Handler inHandler)
    {
        _Connect(inOwner, inTask, std::make_shared<Handler>(std::move(inHandler)));
    }
    template <class T>
    void Connect(T* inObject, VTask* inTask, void (T::*inMethod)(Args...))
    {
        Connect(static_cast<const void*>(inObject), inTask,
                Handler([inObject, inMethod](Args... inArgs) { (inObject->*inMethod)(inArgs...); }));
    }

    void Trigger(Args... inArgs) const
    {
        std::vector<Connection> connections = _RetainConnections();
        for (const Connection& connection : connections) {
            auto handler = std::static_pointer_cast<Handler>(connection.fHandler);
            auto connected = connection.fConnected;
            auto arguments = std::make_shared<std::tuple<std::decay_t<Args>...>>(inArgs...);
            _Deliver(connection, [handler, connected, arguments] {
                if (*connected)
                    std::apply(*handler, *arguments);
            });
        }
        _ReleaseConnections(connections);
    }
    void operator()(Args... inArgs) const { Trigger(inArgs...); }
};

using VSignal = VSignalT<>;
using VSignalT_0 = VSignalT<>;
template <class A1>
using VSignalT_1 = VSignalT<A1>;
template <class A1, class A2>
using VSignalT_2 = VSignalT<A1, A2>;
template <class A1, class A2, class A3>
using VSignalT_3 = VSignalT<A1, A2, A3>;
template <class A1, class A2, class A3, class A4>
using VSignalT_4 = VSignalT<A1, A2, A3, A4>;

}  // namespace qov
