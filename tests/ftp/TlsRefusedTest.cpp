// A build without TLS (Windows) refuses FTPS before the client connects: nothing, not even the
// user name, goes out in clear text where the settings ask for encryption.

#include <string>

#include <gtest/gtest.h>

#include "FtpTestSupport.h"
#include "peers/FtpPeers.h"
#include "peers/LoopbackSockets.h"
#include "platform/Text.h"

namespace {

using platform::cz;

TEST(NoTls, FtpsIsRefusedBeforeTheClientConnectsDirectlyOrThroughAProxy) {
    // Nothing listens there: a client that tried to connect would report the refusal instead.
    const std::string nowhere = peers::hostWithPort("127.0.0.1", peers::unusedPort("127.0.0.1"));
    for (const std::string proxy : {"", nowhere.c_str()}) {
        SCOPED_TRACE("proxy \"" + proxy + "\"");
        auto client = ftptest::makeClient(nowhere, "jan", "heslo");
        client->UseTls = true;
        client->Proxy = proxy;
        EXPECT_EQ(ftptest::errorOf([&] { client->Connect(); }),
                  cz("Šifrované spojení (FTPS) nelze připravit: tato verze programu pro Windows je "
                     "neumí; vypněte FTPS v nastavení (FTPS=0 v Settings.ini), nebo použijte verzi "
                     "programu pro Linux."));
        EXPECT_FALSE(client->Connected());
    }
}

} // namespace
