#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/** A small HTTP/1.1 server on a local IPv4 address (127.0.0.1 unless told; ephemeral port) for tests: records
    every request and answers it through a handler. One connection at a time, "Connection: close". */
class LoopbackHttpServer
{
public:
    struct Request
    {
        std::string method, path, body;
        std::map<std::string, std::string> headers; // names in lower case
        std::string header (const std::string& lowerName) const
        {
            const auto found = headers.find (lowerName);
            return found != headers.end() ? found->second : std::string();
        }
    };
    struct Response
    {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        bool hang = false; // keep the connection open without answering until the server stops
        /** After the headers, this many filler bytes ('['), sent in pieces and never held whole; no
            Content-Length is sent, the body ends when the connection closes. */
        std::uint64_t streamedBytes = 0;
        /** Above 0: the whole answer goes out one byte per this many milliseconds. */
        int trickleIntervalMs = 0;
    };
    using Handler = std::function<Response (const Request&)>;

    explicit LoopbackHttpServer (const std::string& address = "127.0.0.1");
    ~LoopbackHttpServer();

    void setHandler (Handler handler);
    int getPort() const { return port; }
    std::string getBaseUrl() const { return "http://" + address + ":" + std::to_string (port); }
    /** host:port, for addresses tests build themselves. */
    std::string getHostAndPort() const { return address + ":" + std::to_string (port); }
    /** Bytes of the last answer the client took before it ended the connection or the answer ended. */
    std::uint64_t getBytesSent() const { return bytesSent.load(); }
    /** Answers the client stopped taking before their end (the connection closed under them). */
    int getAbandonedAnswers() const { return abandonedAnswers.load(); }
    std::vector<Request> getRequests() const;
    void clearRequests();

private:
    void run();
    void serve (int connection);
    bool sendAnswer (int connection, const std::string& data, int trickleIntervalMs);

    std::string address;
    std::atomic<std::uint64_t> bytesSent { 0 };
    std::atomic<int> abandonedAnswers { 0 };
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping { false };
    mutable std::mutex mutex;
    Handler handler;
    std::vector<Request> requests;
    std::thread thread;
};
