// The client through the OPEN-style test proxy (proven against lftp by
// tests/peers/prove-open-proxy.sh) to pyftpdlib, with and without the proxy's own log-in.

#include <string>

#include <gtest/gtest.h>

#include "FtpTestSupport.h"
#include "peers/FtpPeers.h"
#include "peers/LoopbackSockets.h"
#include "platform/Text.h"
#include "support/FileBytes.h"
#include "support/RandomBytes.h"
#include "support/TempFolder.h"

namespace {

using platform::cz;

// The proxy's own account. The tests check that neither this password nor the server's ever shows
// up in the proxy's log.
const peers::Account kGate{"gate-user", "gate-Secret-5"};

struct ProxyCase {
    const char* address;
    bool proxyLogin;
    const char* name;
};

// The search restarts one character past each hit, so overlapping occurrences are counted:
// count("aaa", "aa") is 2.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

class ThroughTheProxy : public testing::TestWithParam<ProxyCase> {
protected:
    // The server and the proxy listen on the same loopback address. The client's Host names the
    // server with its port, Proxy and ProxyPort name the proxy, and the proxy log-in is set only
    // in the proxyLogin cases.
    void SetUp() override {
        const std::string address = GetParam().address;
        server_ = peers::startServer(peers::ServerKind::Pyftpdlib, address);
        proxy_ = std::make_unique<peers::OpenProxy>(
            address, GetParam().proxyLogin ? std::optional(kGate) : std::nullopt);
        client_ = ftptest::makeClient(peers::hostWithPort(address, server_->port()),
                                      server_->account().user, server_->account().password);
        client_->Proxy = address;
        client_->ProxyPort = proxy_->port();
        if (GetParam().proxyLogin) {
            client_->FWUserID = kGate.user;
            client_->FWPassword = kGate.password;
            client_->FWAuthenticate = true;
        }
    }

    // Writes the bytes to a local file, uploads it under the same name, and checks both the
    // reported byte count and the stored file, byte for byte.
    void upload(const std::string& bytes, const std::string& name) {
        const std::string local = folder_.file(name);
        testsupport::writeBytes(local, bytes);
        client_->Upload(local, name);
        EXPECT_EQ(client_->BytesSentInLastUpload(), static_cast<std::int64_t>(bytes.size()));
        EXPECT_TRUE(testsupport::readBytes(server_->home() + "/" + name) == bytes) << name;
    }

    testsupport::TempFolder folder_;
    std::unique_ptr<peers::FtpServer> server_;
    std::unique_ptr<peers::OpenProxy> proxy_;
    std::unique_ptr<ftp::TNMFTP> client_;
};

// The proxy must receive OPEN with Host exactly as the settings hold it, and a STOR for each of
// the two uploads: 3,000,017 random bytes and an empty file. The proxy must never log either
// password. In the proxyLogin cases, the gate user's USER must appear as well.
TEST_P(ThroughTheProxy, UploadsByteForByteNamingTheServerAsTheSettingsHoldIt) {
    client_->Connect();
    client_->Mode(ftp::MODE_BYTE);
    upload(testsupport::randomBytes(3'000'017, 3), "big.bin");
    upload("", "empty.bin");
    const std::string log = proxy_->log();
    EXPECT_NE(log.find("client: OPEN " + client_->Host + "\n"), std::string::npos) << log;
    EXPECT_EQ(count(log, "client: STOR "), 2u) << log;
    EXPECT_EQ(log.find(kGate.password), std::string::npos);
    EXPECT_EQ(log.find(server_->account().password), std::string::npos);
    if (GetParam().proxyLogin) {
        EXPECT_NE(log.find("client: USER " + kGate.user), std::string::npos) << log;
    }
}

// Clearing Proxy changes the settings, so the second Connect must replace the proxied connection
// with a direct one. The proxy then sees a single OPEN and no STOR at all.
TEST_P(ThroughTheProxy, ConnectsDirectlyOnceTheProxyIsSwitchedOff) {
    client_->Connect();
    client_->Proxy.clear();
    client_->Connect();
    client_->Mode(ftp::MODE_BYTE);
    upload("direct", "direct.bin");
    const std::string log = proxy_->log();
    EXPECT_EQ(count(log, "client: OPEN "), 1u) << log;
    EXPECT_EQ(log.find("STOR"), std::string::npos) << log;
}

// The lambda turns each case's `name` into its test name.
INSTANTIATE_TEST_SUITE_P(Loopback, ThroughTheProxy,
                         testing::Values(ProxyCase{"127.0.0.1", false, "ipv4"},
                                         ProxyCase{"127.0.0.1", true, "ipv4_proxyLogin"},
                                         ProxyCase{"::1", false, "ipv6"},
                                         ProxyCase{"::1", true, "ipv6_proxyLogin"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A proxy that requires its own log-in. Host carries no port: the server's port goes through the
// Port property, and the proxy's port is written into Proxy.
class ProxyLogin : public testing::Test {
protected:
    void SetUp() override {
        server_ = peers::startServer(peers::ServerKind::Pyftpdlib, "127.0.0.1");
        proxy_ = std::make_unique<peers::OpenProxy>("127.0.0.1", kGate);
        client_ =
            ftptest::makeClient("127.0.0.1", server_->account().user, server_->account().password);
        client_->Port = server_->port(); // the server's port as a property, not in Host
        client_->Proxy = "127.0.0.1:" + std::to_string(proxy_->port());
    }

    std::unique_ptr<peers::FtpServer> server_;
    std::unique_ptr<peers::OpenProxy> proxy_;
    std::unique_ptr<ftp::TNMFTP> client_;
};

// The proxy's 530 reply must reach the error, while the wrong password must not appear in it, and
// the client must stay disconnected.
TEST_F(ProxyLogin, WithAWrongPasswordIsRefusedWithoutThePassword) {
    client_->FWUserID = kGate.user;
    client_->FWPassword = "Not-The-Gate-Pw";
    client_->FWAuthenticate = true;
    const std::string error = ftptest::errorOf([&] { client_->Connect(); });
    EXPECT_EQ(error, cz("Proxy server odmítl přihlášení: 530 Proxy login incorrect."));
    EXPECT_FALSE(client_->Connected());
}

// Without the gate log-in, the proxy answers OPEN with 530. The error names the server with the
// port taken from the Port property.
TEST_F(ProxyLogin, LeftOutMakesTheProxyRefuseTheServer) {
    const std::string error = ftptest::errorOf([&] { client_->Connect(); });
    const std::string server = "127.0.0.1:" + std::to_string(server_->port());
    EXPECT_EQ(error, cz("Proxy server nemůže otevřít spojení se serverem ") + server +
                         ": 530 Log in at the proxy first.");
}

TEST_F(ProxyLogin, GivenRightReachesTheServerOnThePortOfThePortProperty) {
    client_->FWUserID = kGate.user;
    client_->FWPassword = kGate.password;
    client_->FWAuthenticate = true;
    client_->Connect();
    EXPECT_TRUE(client_->Connected());
    EXPECT_NE(proxy_->log().find("client: OPEN 127.0.0.1:" + std::to_string(server_->port())),
              std::string::npos);
}

} // namespace
