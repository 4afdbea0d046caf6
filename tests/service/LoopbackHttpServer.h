#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/** A small HTTP/1.1 server on 127.0.0.1 (ephemeral port) for tests: records every request and answers it
    through a handler. One connection at a time, "Connection: close". */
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
    };
    using Handler = std::function<Response (const Request&)>;

    LoopbackHttpServer();
    ~LoopbackHttpServer();

    void setHandler (Handler handler);
    int getPort() const { return port; }
    std::string getBaseUrl() const { return "http://127.0.0.1:" + std::to_string (port); }
    std::vector<Request> getRequests() const;
    void clearRequests();

private:
    void run();
    void serve (int connection);

    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping { false };
    mutable std::mutex mutex;
    Handler handler;
    std::vector<Request> requests;
    std::thread thread;
};
