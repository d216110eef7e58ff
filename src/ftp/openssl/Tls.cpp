// The TLS seam (Tls.h) with OpenSSL 3: the only file of the program that calls it.
//
// An SSL object reads and writes through a BIO of our own that calls the TlsTransport of the
// current call, so that OpenSSL never touches a socket and never waits. The certificate is
// verified by OpenSSL during the handshake (the system's store, the name or address asked for),
// but the handshake goes on whatever it finds (SSL_VERIFY_NONE): the client reads the verdict
// before it sends anything, and can then name the certificate in its message or trust a pinned
// fingerprint instead.

#include "ftp/Tls.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <string>

namespace ftp {

namespace {

// What the BIO of one call reaches: the transport, and the system's error when it failed.
struct Binding {
    TlsTransport* transport = nullptr;
    int systemError = 0;
};

int transportWrite(BIO* bio, const char* data, int size) {
    BIO_clear_retry_flags(bio);
    auto* binding = static_cast<Binding*>(BIO_get_data(bio));
    const SocketTransfer sent = binding->transport->sendRaw(data, static_cast<std::size_t>(size));
    if (sent.error != 0) {
        binding->systemError = sent.error;
        return -1;
    }
    if (sent.wouldBlock) {
        BIO_set_retry_write(bio);
        return -1;
    }
    return static_cast<int>(sent.bytes);
}

int transportRead(BIO* bio, char* buffer, int size) {
    BIO_clear_retry_flags(bio);
    auto* binding = static_cast<Binding*>(BIO_get_data(bio));
    const SocketTransfer received =
        binding->transport->receiveRaw(buffer, static_cast<std::size_t>(size));
    if (received.error != 0) {
        binding->systemError = received.error;
        return -1;
    }
    if (received.ended) {
        return 0;
    }
    if (received.wouldBlock) {
        BIO_set_retry_read(bio);
        return -1;
    }
    return static_cast<int>(received.bytes);
}

long transportControl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0; // nothing is buffered here
}

int transportCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* transportMethod() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* made =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "ftp transport");
        BIO_meth_set_write(made, transportWrite);
        BIO_meth_set_read(made, transportRead);
        BIO_meth_set_ctrl(made, transportControl);
        BIO_meth_set_create(made, transportCreate);
        return made;
    }();
    return method;
}

// The last reason in OpenSSL's error queue, "" when there is none.
Text libraryReason() {
    const unsigned long code = ERR_peek_last_error();
    if (code == 0) {
        return {};
    }
    const char* reason = ERR_reason_error_string(code);
    return reason ? Text(reason) : "error " + std::to_string(ERR_GET_REASON(code));
}

Text hexFingerprint(X509* certificate) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest.data(), &length) != 1) {
        return {};
    }
    Text text;
    for (unsigned i = 0; i < length; ++i) {
        std::array<char, 4> pair{};
        std::snprintf(pair.data(), pair.size(), i == 0 ? "%02X" : ":%02X", digest[i]);
        text += pair.data();
    }
    return text;
}

Text subjectOf(X509* certificate) {
    BIO* memory = BIO_new(BIO_s_mem());
    X509_NAME_print_ex(memory, X509_get_subject_name(certificate), 0,
                       XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long size = BIO_get_mem_data(memory, &data);
    const std::string utf8(data, static_cast<std::size_t>(size));
    BIO_free(memory);
    return platform::fromUtf8Lossy(utf8);
}

TlsVerdict verdictOf(long result) {
    switch (result) {
    case X509_V_OK:
        return TlsVerdict::Trusted;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return TlsVerdict::NameMismatch;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return TlsVerdict::Expired;
    default:
        return TlsVerdict::Untrusted;
    }
}

class OpenSslLayer final : public TlsLayer {
public:
    explicit OpenSslLayer(SSL_CTX* context) : ssl_(SSL_new(context)) {
        BIO* bio = BIO_new(transportMethod());
        BIO_set_data(bio, &binding_);
        SSL_set_bio(ssl_, bio, bio);
        SSL_set_connect_state(ssl_);
    }
    ~OpenSslLayer() override { SSL_free(ssl_); }
    OpenSslLayer(const OpenSslLayer&) = delete;
    OpenSslLayer& operator=(const OpenSslLayer&) = delete;

    SSL* ssl() const { return ssl_; }

    TlsProgress handshake(TlsTransport& transport) override {
        return progressOf(call(transport, [&] { return SSL_do_handshake(ssl_); }));
    }

    SocketTransfer write(TlsTransport& transport, const char* data, std::size_t size) override {
        const int length = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
        return transferOf(call(transport, [&] { return SSL_write(ssl_, data, length); }));
    }

    SocketTransfer read(TlsTransport& transport, char* buffer, std::size_t size) override {
        const int length = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
        return transferOf(call(transport, [&] { return SSL_read(ssl_, buffer, length); }));
    }

    TlsProgress close(TlsTransport& transport) override {
        // 0 means: our close_notify is out, the peer's has not come; that is all we need.
        const Outcome outcome = call(transport, [&] { return SSL_shutdown(ssl_); });
        return outcome.result >= 0 ? TlsProgress::Done : progressOf(outcome);
    }

    bool pending() const override { return SSL_pending(ssl_) > 0; }
    unsigned waitsFor() const override { return waitsFor_; }
    Text failure() const override { return failure_; }

    TlsPeer peer() const override {
        TlsPeer peer;
        X509* certificate = SSL_get0_peer_certificate(ssl_);
        if (!certificate) {
            return peer;
        }
        peer.present = true;
        peer.fingerprint = hexFingerprint(certificate);
        peer.subject = subjectOf(certificate);
        const long result = SSL_get_verify_result(ssl_);
        peer.verdict = verdictOf(result);
        peer.reason = X509_verify_cert_error_string(result);
        return peer;
    }

private:
    struct Outcome {
        int result = 0;
        int error = SSL_ERROR_NONE;
    };

    template <typename Operation>
    Outcome call(TlsTransport& transport, Operation operation) {
        ERR_clear_error();
        binding_ = Binding{&transport, 0};
        Outcome outcome;
        outcome.result = operation();
        outcome.error = outcome.result > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl_, outcome.result);
        binding_.transport = nullptr;
        waitsFor_ = outcome.error == SSL_ERROR_WANT_READ    ? kReadable
                    : outcome.error == SSL_ERROR_WANT_WRITE ? kWritable
                                                            : 0u;
        if (outcome.error == SSL_ERROR_SSL || outcome.error == SSL_ERROR_SYSCALL) {
            failure_ = binding_.systemError != 0 ? describeSocketError(binding_.systemError)
                                                 : libraryReason();
            if (failure_.empty()) {
                failure_ = "the connection ended during TLS";
            }
        }
        return outcome;
    }

    TlsProgress progressOf(const Outcome& outcome) const {
        switch (outcome.error) {
        case SSL_ERROR_NONE:
            return TlsProgress::Done;
        case SSL_ERROR_WANT_READ:
            return TlsProgress::WantRead;
        case SSL_ERROR_WANT_WRITE:
            return TlsProgress::WantWrite;
        default:
            return TlsProgress::Failed;
        }
    }

    SocketTransfer transferOf(const Outcome& outcome) const {
        SocketTransfer transfer;
        switch (outcome.error) {
        case SSL_ERROR_NONE:
            transfer.bytes = static_cast<std::size_t>(outcome.result);
            break;
        case SSL_ERROR_WANT_READ:
        case SSL_ERROR_WANT_WRITE:
            transfer.wouldBlock = true;
            break;
        case SSL_ERROR_ZERO_RETURN:
            transfer.ended = true;
            break;
        default:
            transfer.error = binding_.systemError != 0 ? binding_.systemError : kTlsError;
        }
        return transfer;
    }

    SSL* ssl_;
    Binding binding_;
    unsigned waitsFor_ = 0;
    Text failure_;
};

class OpenSslClient final : public TlsClient {
public:
    explicit OpenSslClient(SSL_CTX* context) : context_(context) {}
    ~OpenSslClient() override { SSL_CTX_free(context_); }
    OpenSslClient(const OpenSslClient&) = delete;
    OpenSslClient& operator=(const OpenSslClient&) = delete;

    std::unique_ptr<TlsLayer> controlLayer(const Text& host) override {
        auto layer = std::make_unique<OpenSslLayer>(context_);
        const std::string name = platform::toUtf8(host);
        X509_VERIFY_PARAM* parameters = SSL_get0_param(layer->ssl());
        // An address is checked against the certificate's IP addresses; a name against its DNS
        // names, and told to the server (RFC 6066 section 3 allows no address there).
        if (X509_VERIFY_PARAM_set1_ip_asc(parameters, name.c_str()) != 1) {
            X509_VERIFY_PARAM_set1_host(parameters, name.c_str(), 0);
            SSL_set_tlsext_host_name(layer->ssl(), name.c_str());
        }
        return layer;
    }

    std::unique_ptr<TlsLayer> dataLayer(const TlsLayer& control) override {
        auto layer = std::make_unique<OpenSslLayer>(context_);
        SSL* controlSsl = static_cast<const OpenSslLayer&>(control).ssl();
        if (const char* name = SSL_get_servername(controlSsl, TLSEXT_NAMETYPE_host_name)) {
            SSL_set_tlsext_host_name(layer->ssl(), name);
        }
        X509_VERIFY_PARAM_set1(SSL_get0_param(layer->ssl()), SSL_get0_param(controlSsl));
        if (SSL_SESSION* session = SSL_get1_session(controlSsl)) {
            SSL_set_session(layer->ssl(), session);
            SSL_SESSION_free(session);
        }
        return layer;
    }

private:
    SSL_CTX* context_;
};

} // namespace

std::unique_ptr<TlsClient> TlsClient::make(Text& failure) {
    ERR_clear_error();
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context) {
        failure = libraryReason();
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // An end of the stream without close_notify reads as the end: the FTP replies, not the TLS
    // close, say whether a transfer was whole. Renegotiation is never wanted.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
    // A write may take part of the buffer, and is repeated from wherever the caller keeps it.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    if (SSL_CTX_set_default_verify_paths(context) != 1) {
        failure = libraryReason();
        SSL_CTX_free(context);
        return nullptr;
    }
    return std::make_unique<OpenSslClient>(context);
}

} // namespace ftp
