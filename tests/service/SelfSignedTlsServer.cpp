/*
 * Serves HTTPS on a thread of its own, so that tests can see how a client treats a certificate
 * nobody vouches for. The constructor prepares the certificate, the TLS context and the listening
 * socket before it starts the thread, so run uses them without a lock; the counters and the stop
 * flag are atomic. Connections are handled one after another: handshake, request headers, fixed
 * answer, close. The destructor joins the thread before it frees what the thread uses.
 */
#include "SelfSignedTlsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace
{
void addExtension (X509* certificate, int nid, const char* value)
{
    X509V3_CTX extensionContext;
    X509V3_set_ctx_nodb (&extensionContext);
    // The certificate is given as both issuer and subject, as it signs itself.
    X509V3_set_ctx (&extensionContext, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid (nullptr, &extensionContext, nid, value);
    X509_add_ext (certificate, extension, -1);
    X509_EXTENSION_free (extension);
}
} // namespace

SelfSignedTlsServer::SelfSignedTlsServer()
{
    EVP_PKEY* key = EVP_EC_gen ("P-256");
    X509* certificate = X509_new();
    // The field counts from zero: 2 means version 3, which extensions require.
    X509_set_version (certificate, 2);
    ASN1_INTEGER_set (X509_get_serialNumber (certificate), 1);
    X509_gmtime_adj (X509_getm_notBefore (certificate), -3600);
    X509_gmtime_adj (X509_getm_notAfter (certificate), 24 * 3600);
    X509_set_pubkey (certificate, key);
    X509_NAME* name = X509_get_subject_name (certificate);
    X509_NAME_add_entry_by_txt (name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*> ("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name (certificate, name);
    addExtension (certificate, NID_subject_alt_name, "IP:127.0.0.1"); // right name: only the trust is missing
    addExtension (certificate, NID_basic_constraints, "critical,CA:TRUE");
    // Signing comes last because the signature covers everything set above.
    X509_sign (certificate, key, EVP_sha256());

    BIO* pem = BIO_new (BIO_s_mem());
    PEM_write_bio_X509 (pem, certificate);
    char* data = nullptr;
    const auto size = BIO_get_mem_data (pem, &data);
    // The data belongs to the BIO and has no terminating zero, so it is copied by size before the
    // BIO is freed.
    certificatePem.assign (data, static_cast<size_t> (size));
    BIO_free (pem);

    auto* ssl = SSL_CTX_new (TLS_server_method());
    SSL_CTX_use_certificate (ssl, certificate);
    SSL_CTX_use_PrivateKey (ssl, key);
    context = ssl;
    // The context holds its own references to both.
    X509_free (certificate);
    EVP_PKEY_free (key);

    listener = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    if (::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ::listen (listener, 8) != 0)
        throw std::runtime_error ("bind/listen");
    // Binding to port 0 let the system choose, so the real port is read back.
    socklen_t length = sizeof (address);
    ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length);
    port = ntohs (address.sin_port);
    thread = std::thread ([this] { run(); });
}

SelfSignedTlsServer::~SelfSignedTlsServer()
{
    stopping = true;
    thread.join();
    ::close (listener);
    SSL_CTX_free (static_cast<SSL_CTX*> (context));
}

void SelfSignedTlsServer::run()
{
    while (! stopping)
    {
        pollfd p { listener, POLLIN, 0 };
        // Waits at most 20 ms, so a stop request is soon noticed.
        if (::poll (&p, 1, 20) <= 0)
            continue;
        const int connection = ::accept (listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        // A silent client would otherwise block the thread, and the destructor's join with it.
        timeval limit { 5, 0 };
        ::setsockopt (connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof (limit));
        SSL* tls = SSL_new (static_cast<SSL_CTX*> (context));
        SSL_set_fd (tls, connection);
        // A client that rejects the certificate breaks off here, so neither counter moves.
        if (SSL_accept (tls) == 1)
        {
            ++handshakes;
            std::string request;
            char buffer[4096];
            // The end of the headers may arrive split over several reads, so the whole text is
            // searched; a body is not waited for.
            while (request.find ("\r\n\r\n") == std::string::npos)
            {
                const int n = SSL_read (tls, buffer, sizeof (buffer));
                if (n <= 0)
                    break;
                request.append (buffer, static_cast<size_t> (n));
            }
            if (request.find ("\r\n\r\n") != std::string::npos)
            {
                ++requests;
                const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
                SSL_write (tls, answer.data(), static_cast<int> (answer.size()));
            }
            SSL_shutdown (tls);
        }
        ERR_clear_error();
        SSL_free (tls);
        ::close (connection);
    }
}
