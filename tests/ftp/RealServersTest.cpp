// The client against real servers (pyftpdlib and vsftpd) on IPv4 and IPv6 loopback, in clear and
// with FTPS (explicit TLS, a certificate of the test authority, which the client trusts): every
// file is read back from the server's folder and compared byte for byte.

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "FtpTestSupport.h"
#include "peers/FtpPeers.h"
#include "peers/LoopbackSockets.h"
#include "peers/TestCertificates.h"
#include "platform/Text.h"
#include "support/FileBytes.h"
#include "support/RandomBytes.h"
#include "support/TempFolder.h"

namespace {

using platform::cz;

struct ServerCase {
    peers::ServerKind kind;
    const char* address;
    const char* name;
    bool tls = false; // the server requires TLS, and the client uses it
};

class RealServers : public testing::TestWithParam<ServerCase> {
protected:
    void SetUp() override {
        if (GetParam().kind == peers::ServerKind::Vsftpd && !peers::kVsftpd) {
            GTEST_SKIP() << peers::kNoVsftpd;
        }
        if (GetParam().tls && !ftptest::kClientTls) {
            GTEST_SKIP() << ftptest::kNoClientTls;
        }
        std::optional<peers::TlsIdentity> tls;
        if (GetParam().tls) {
            authority_.emplace(peers::sharedCertificates().authority());
            tls = peers::sharedCertificates().identity("server");
        }
        server_ = peers::startServer(GetParam().kind, GetParam().address, tls);
        host_ = peers::hostWithPort(GetParam().address, server_->port());
        client_ = ftptest::makeClient(host_, server_->account().user, server_->account().password);
        client_->UseTls = GetParam().tls;
    }

    // Uploads `bytes` as `name` and checks the byte count, the stored file and SIZE.
    void uploadAndCompare(const std::string& bytes, const std::string& name) {
        SCOPED_TRACE(name);
        const std::string local = folder_.file("local-" + name);
        testsupport::writeBytes(local, bytes);
        client_->Upload(local, name);
        EXPECT_EQ(client_->BytesSentInLastUpload(), static_cast<std::int64_t>(bytes.size()));
        EXPECT_TRUE(testsupport::readBytes(server_->home() + "/" + name) == bytes);
        EXPECT_EQ(client_->Size(name), static_cast<std::int64_t>(bytes.size()));
    }

    std::optional<peers::TrustedTestAuthority> authority_; // with TLS
    testsupport::TempFolder folder_;
    std::unique_ptr<peers::FtpServer> server_;
    std::string host_;
    std::unique_ptr<ftp::TNMFTP> client_;
};

TEST_P(RealServers, StoreFilesOfEverySizeByteForByteAndReplaceThem) {
    client_->Connect();
    client_->Mode(ftp::MODE_BYTE);
    uploadAndCompare("", "empty.bin");
    uploadAndCompare("\n", "one.bin");
    uploadAndCompare(testsupport::randomBytes(5'000'003, 1), "20240131.zip.gpg");
    // A second run on the same day stores the same name again: the old file is replaced whole.
    uploadAndCompare(testsupport::randomBytes(70'001, 2), "20240131.zip.gpg");
    EXPECT_TRUE(client_->Connected());
    client_->Disconnect();
    EXPECT_FALSE(client_->Connected());
}

TEST_P(RealServers, RefuseAStoreIntoAMissingFolderAndStayUsable) {
    client_->Connect();
    client_->Mode(ftp::MODE_BYTE);
    const std::string local = folder_.file("a.bin");
    testsupport::writeBytes(local, "abc");
    const std::string error =
        ftptest::errorOf([&] { client_->Upload(local, "no/such/dir/a.bin"); });
    // pyftpdlib answers 550, vsftpd 553.
    EXPECT_EQ(error.rfind(cz("Server odmítl uložit soubor no/such/dir/a.bin: 55"), 0), 0u) << error;
    EXPECT_EQ(client_->BytesSentInLastUpload(), 0);
    if (GetParam().tls && GetParam().kind == peers::ServerKind::Pyftpdlib) {
        // pyftpdlib's TLS handler ends the whole session when a data connection closes before
        // its handshake, as one does after a refused STOR (Python's own ftplib meets the same).
        return;
    }
    EXPECT_TRUE(client_->Connected());
    uploadAndCompare("after the refusal", "a.bin");
}

TEST_P(RealServers, KnowNoSizeOfAMissingFile) {
    client_->Connect();
    client_->Mode(ftp::MODE_BYTE);
    EXPECT_EQ(client_->Size("missing.bin"), std::nullopt);
    EXPECT_TRUE(client_->Connected());
}

TEST_P(RealServers, TellWhetherFilesExistRenameAndDeleteThem) {
    client_->Connect();
    client_->Mode(ftp::MODE_BYTE);
    uploadAndCompare("delivery", "20240131.zip.gpg.part");
    EXPECT_EQ(client_->Exists("20240131.zip.gpg.part"), true);
    EXPECT_EQ(client_->Exists("20240131.zip.gpg"), false);

    client_->Rename("20240131.zip.gpg.part", "20240131.zip.gpg");
    EXPECT_EQ(testsupport::readBytes(server_->home() + "/20240131.zip.gpg"), "delivery");
    EXPECT_FALSE(std::filesystem::exists(server_->home() + "/20240131.zip.gpg.part"));
    const std::string renameError =
        ftptest::errorOf([&] { client_->Rename("missing.bin", "other.bin"); });
    EXPECT_EQ(
        renameError.rfind(cz("Server odmítl přejmenovat soubor missing.bin na other.bin: 5"), 0),
        0u)
        << renameError;

    client_->Delete("20240131.zip.gpg");
    EXPECT_FALSE(std::filesystem::exists(server_->home() + "/20240131.zip.gpg"));
    const std::string deleteError = ftptest::errorOf([&] { client_->Delete("20240131.zip.gpg"); });
    EXPECT_EQ(deleteError.rfind(cz("Server odmítl smazat soubor 20240131.zip.gpg: 550 "), 0), 0u)
        << deleteError;
    EXPECT_TRUE(client_->Connected());
}

TEST_P(RealServers, KeepAConnectionThatAnswersAndConnectAfreshAfterADisconnect) {
    client_->Connect();
    client_->Connect(); // NOOP is answered: the connection is kept
    EXPECT_TRUE(client_->Connected());
    client_->Disconnect();
    client_->Connect();
    client_->Mode(ftp::MODE_BYTE);
    uploadAndCompare("after a new connection", "again.bin");
}

TEST_P(RealServers, RefuseAWrongPasswordWithTheirReplyAndWithoutThePassword) {
    client_->Password = "Wrong-Secret-77";
    const std::string error = ftptest::errorOf([&] { client_->Connect(); });
    EXPECT_EQ(error.rfind(cz("Server odmítl přihlášení: 530 "), 0), 0u) << error;
    EXPECT_EQ(error.find("Wrong-Secret-77"), std::string::npos);
    EXPECT_FALSE(client_->Connected());
    // The right password works on the same client afterwards.
    client_->Password = server_->account().password;
    client_->Connect();
    EXPECT_TRUE(client_->Connected());
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, RealServers,
    testing::Values(ServerCase{peers::ServerKind::Pyftpdlib, "127.0.0.1", "pyftpdlib_ipv4"},
                    ServerCase{peers::ServerKind::Pyftpdlib, "::1", "pyftpdlib_ipv6"},
                    ServerCase{peers::ServerKind::Vsftpd, "127.0.0.1", "vsftpd_ipv4"},
                    ServerCase{peers::ServerKind::Vsftpd, "::1", "vsftpd_ipv6"},
                    // vsftpd insists that each data connection resumes the TLS session of the
                    // control connection.
                    ServerCase{peers::ServerKind::Pyftpdlib, "127.0.0.1", "pyftpdlib_ftps_ipv4",
                               true},
                    ServerCase{peers::ServerKind::Pyftpdlib, "::1", "pyftpdlib_ftps_ipv6", true},
                    ServerCase{peers::ServerKind::Vsftpd, "127.0.0.1", "vsftpd_ftps_ipv4", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that keeps its password as UTF-8, as Linux servers do: the client must send it so.
TEST(RealServerEncoding, APasswordWithCzechLettersLogsInOnlyInUtf8) {
    peers::Quirks quirks;
    quirks.password = "Žluťoučký kůň-7";
    const auto server = peers::startQuirkyServer("127.0.0.1", quirks);
    testsupport::TempFolder folder;
    auto client = ftptest::makeClient(peers::hostWithPort("127.0.0.1", server->port()), "tester",
                                      cz(quirks.password));
    try {
        client->Connect();
        ADD_FAILURE() << "logged in with the password in Windows-1250";
    } catch (const ftp::FtpLogInRefused& refused) {
        EXPECT_FALSE(refused.atProxy());
        EXPECT_EQ(refused.message(), cz("Server odmítl přihlášení: 530 Authentication failed."));
    }

    client->Encoding = ftp::TFtpEncoding::Utf8;
    client->Connect();
    client->Mode(ftp::MODE_BYTE);
    const std::string local = folder.file("local.bin");
    testsupport::writeBytes(local, "data");
    client->Upload(local, cz("Účty září.gpg"));
    EXPECT_EQ(testsupport::readBytes(server->home() + "/Účty září.gpg"), "data")
        << "the name is stored as UTF-8";
    EXPECT_EQ(client->Exists(cz("Účty září.gpg")), true);
}

} // namespace
