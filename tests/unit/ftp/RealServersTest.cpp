// The client against real servers (pyftpdlib and vsftpd) on IPv4 and IPv6 loopback: every file
// is read back from the server's folder and compared byte for byte.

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

// One server kind, the loopback address it listens on, and the name that becomes the test's
// suffix.
struct ServerCase {
    peers::ServerKind kind;
    const char* address;
    const char* name;
};

class RealServers : public testing::TestWithParam<ServerCase> {
protected:
    // Every test starts its own server; the client gets the address joined with the port that
    // server reported, plus its account, and each test calls Connect itself.
    void SetUp() override {
        server_ = peers::startServer(GetParam().kind, GetParam().address);
        host_ = peers::hostWithPort(GetParam().address, server_->port());
        client_ = ftptest::makeClient(host_, server_->account().user, server_->account().password);
    }

    // Uploads `bytes` as `name` and checks the byte count, the stored file and SIZE.
    void uploadAndCompare(const std::string& bytes, const std::string& name) {
        SCOPED_TRACE(name);
        const std::string local = folder_.file("local-" + name);
        testsupport::writeBytes(local, bytes);
        client_->Upload(local, name);
        // The sent count, the file read straight from the server's home folder, and SIZE are each
        // checked, so a loss shows at which step it happened.
        EXPECT_EQ(client_->BytesSentInLastUpload(), static_cast<std::int64_t>(bytes.size()));
        EXPECT_TRUE(testsupport::readBytes(server_->home() + "/" + name) == bytes);
        EXPECT_EQ(client_->Size(name), static_cast<std::int64_t>(bytes.size()));
    }

    testsupport::TempFolder folder_;
    std::unique_ptr<peers::FtpServer> server_;
    std::string host_;
    std::unique_ptr<ftp::TNMFTP> client_;
};

TEST_P(RealServers, StoreFilesOfEverySizeByteForByteAndReplaceThem) {
    client_->Connect();
    // Every test that stores or asks SIZE first switches to MODE_BYTE.
    client_->Mode(ftp::MODE_BYTE);
    uploadAndCompare("", "empty.bin");
    uploadAndCompare("\n", "one.bin");
    // The second store under the same name is far smaller, so any old bytes left past its end
    // would break the comparison.
    uploadAndCompare(testsupport::randomBytes(5'000'003, 1), "20240131.zip.gpg");
    // A second run on the same day stores the same name again: the old file is replaced whole.
    uploadAndCompare(testsupport::randomBytes(70'001, 2), "20240131.zip.gpg");
    EXPECT_TRUE(client_->Connected());
    client_->Disconnect();
    // Disconnect must leave Connected false.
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
    // A refused store counts no bytes sent, and the same connection must still take the upload
    // below.
    EXPECT_EQ(client_->BytesSentInLastUpload(), 0);
    EXPECT_TRUE(client_->Connected());
    uploadAndCompare("after the refusal", "a.bin");
}

TEST_P(RealServers, KnowNoSizeOfAMissingFile) {
    client_->Connect();
    client_->Mode(ftp::MODE_BYTE);
    // A missing file gives nullopt, not an error, and the connection stays up.
    EXPECT_EQ(client_->Size("missing.bin"), std::nullopt);
    EXPECT_TRUE(client_->Connected());
}

TEST_P(RealServers, RefuseAWrongPasswordWithTheirReplyAndWithoutThePassword) {
    client_->Password = "Wrong-Secret-77";
    const std::string error = ftptest::errorOf([&] { client_->Connect(); });
    // The error must begin with the server's 530 reply and must not contain the password that was
    // typed.
    EXPECT_EQ(error.rfind(cz("Server odmítl přihlášení: 530 "), 0), 0u) << error;
    EXPECT_EQ(error.find("Wrong-Secret-77"), std::string::npos);
    EXPECT_FALSE(client_->Connected());
    // The right password works on the same client afterwards.
    client_->Password = server_->account().password;
    // Changing Password after a failed Connect is enough for the same client object to log in.
    client_->Connect();
    EXPECT_TRUE(client_->Connected());
}

// Every test runs against both server kinds, on IPv4 and on IPv6 loopback.
INSTANTIATE_TEST_SUITE_P(
    Loopback, RealServers,
    testing::Values(ServerCase{peers::ServerKind::Pyftpdlib, "127.0.0.1", "pyftpdlib_ipv4"},
                    ServerCase{peers::ServerKind::Pyftpdlib, "::1", "pyftpdlib_ipv6"},
                    ServerCase{peers::ServerKind::Vsftpd, "127.0.0.1", "vsftpd_ipv4"},
                    ServerCase{peers::ServerKind::Vsftpd, "::1", "vsftpd_ipv6"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
