// Requests of a process: refused without a connection, sent and answered over one.
#include <gtest/gtest.h>

#include "network/VZqRequest.h"
#include "platform/fundo/errors/VErrorContext.h"

namespace {

// A server that answers every request with its number doubled, or with the error it is given.
class EchoConnection : public IZqServerConnection {
public:
    qov::VError Send(int16_t number, const void* body, qov::VSize size, qov::VPtrStream& reply) override
    {
        fReceived = size;
        reply.OpenWriting();
        reply.PutLong(number * 2);
        reply.CloseWriting();
        (void)body;
        return fAnswer;
    }
    qov::VSize fReceived = 0;
    qov::VError fAnswer = qov::VE_OK;
};

TEST(Request, WithoutAConnectionTheRequestFails)
{
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
    StZqRequest request(66);
    request->GetOutputStream()->PutLong(7);
    EXPECT_EQ(kErrNoServerConnection, request->Send());
    EXPECT_EQ(-1, request->GetErrorZq());
    EXPECT_EQ(kErrNoServerConnection, qov::VErrorTaskContext::GetCurrent().GetLastError());
    qov::VErrorTaskContext::GetCurrent().FlushLastContext();
}

TEST(Request, TheRepliesErrorBecomesALanguageNumber)
{
    EchoConnection server;
    VZqRequest::SetProcessConnection(&server);
    struct Case {
        qov::VError answer;
        int16_t number;
    } cases[] = {{qov::VE_OK, 0},
                 {qov::MAKE_VERROR(qov::FourCC("ZqRT"), -10508), -10508},
                 {qov::VE_NOT_ENOUGH_MEMORY, -108},
                 {qov::MAKE_VERROR(qov::FourCC("dbzq"), 4), -1}};
    for (const Case& c : cases) {
        server.fAnswer = c.answer;
        StZqRequest request(33);
        request->GetOutputStream()->PutLong(7);
        EXPECT_EQ(c.answer, request->Send());
        EXPECT_EQ(c.number, request->GetErrorZq());
        EXPECT_EQ(4u, server.fReceived);
        qov::sLONG doubled = 0;
        request->GetInputStream()->GetLong(doubled);
        EXPECT_EQ(66, doubled);
    }
    VZqRequest::SetProcessConnection(nullptr);
}

}  // namespace
