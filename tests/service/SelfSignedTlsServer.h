#pragma once

#include <atomic>
#include <string>
#include <thread>

/** An https server on 127.0.0.1 (ephemeral port) for tests, with a certificate for 127.0.0.1 that it signed
    itself, made afresh at construction: no trust store knows it. It counts completed TLS handshakes and the
    requests read after them, and answers each request 200 with "{}". */
class SelfSignedTlsServer
{
public:
    SelfSignedTlsServer();
    ~SelfSignedTlsServer();

    std::string getBaseUrl() const { return "https://127.0.0.1:" + std::to_string (port); }
    /** The certificate (PEM), for a client told to trust it. */
    const std::string& getCertificatePem() const { return certificatePem; }
    int getHandshakes() const { return handshakes.load(); }
    int getRequests() const { return requests.load(); }

private:
    void run();

    void* context = nullptr; // SSL_CTX
    int listener = -1;
    int port = 0;
    std::string certificatePem;
    std::atomic<int> handshakes { 0 }, requests { 0 };
    std::atomic<bool> stopping { false };
    std::thread thread;
};
