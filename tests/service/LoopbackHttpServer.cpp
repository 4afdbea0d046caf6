/*
 * Binds a listening TCP socket in the constructor and answers HTTP requests from one background
 * thread, so tests can talk to a real socket inside their own process. The thread polls for a
 * connection, reads one request, stores a copy, asks the handler for a response, writes it and
 * closes the connection before it accepts the next. Callers and the server thread share the
 * handler and the recorded requests under the mutex, while the stop flag and the counters are
 * atomics.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace
{
std::string lower (std::string s)
{
    // The lambda takes unsigned char because std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform (s.begin(), s.end(), s.begin(), [] (unsigned char c) { return static_cast<char> (std::tolower (c)); });
    return s;
}

std::string trim (const std::string& s)
{
    const auto b = s.find_first_not_of (" \t\r\n");
    const auto e = s.find_last_not_of (" \t\r\n");
    // A blank string has no first character to keep and gives an empty result. For " 12\r", b is 1
    // and e is 2, so two characters remain.
    return b == std::string::npos ? std::string() : s.substr (b, e - b + 1);
}

// A timeout (0) and an error (-1) both read as not readable. A closed peer counts as readable, and
// the recv that follows then reports the end.
bool waitReadable (int fd, int ms)
{
    pollfd p { fd, POLLIN, 0 };
    return ::poll (&p, 1, ms) > 0;
}

/** The bytes sent before the connection failed (all of them when it did not). */
size_t sendAll (int fd, const char* data, size_t size)
{
    size_t sent = 0;
    while (sent < size)
    {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; the default
        // SIGPIPE would end the whole test process. One send may take only part of the data, hence
        // the loop.
        const auto n = ::send (fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return sent;
        sent += static_cast<size_t> (n);
    }
    return sent;
}

void sendAll (int fd, const std::string& data)
{
    sendAll (fd, data.data(), data.size());
}

const char* reason (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer (const std::string& address_)
    : address (address_)
{
    listener = ::socket (AF_INET, SOCK_STREAM, 0);
    if (listener < 0)
        throw std::runtime_error ("socket");
    sockaddr_in socketAddress {};
    socketAddress.sin_family = AF_INET;
    if (::inet_pton (AF_INET, address.c_str(), &socketAddress.sin_addr) != 1)
        throw std::runtime_error ("not an IPv4 address: " + address);
    // Port 0 lets the system pick a free port, which getsockname reads back below.
    socketAddress.sin_port = 0;
    if (::bind (listener, reinterpret_cast<sockaddr*> (&socketAddress), sizeof (socketAddress)) != 0
        || ::listen (listener, 16) != 0)
        throw std::runtime_error ("bind/listen");
    socklen_t length = sizeof (socketAddress);
    ::getsockname (listener, reinterpret_cast<sockaddr*> (&socketAddress), &length);
    port = ntohs (socketAddress.sin_port);
    handler = [] (const Request&) { return Response(); };
    // Started last, because run() uses the listener at once and a request may need the handler.
    thread = std::thread ([this] { run(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // Must precede the join, since run() only leaves its loop once the flag is set. The listener
    // is closed after the join so the thread never polls a closed descriptor.
    stopping = true;
    thread.join();
    ::close (listener);
}

void LoopbackHttpServer::setHandler (Handler h)
{
    const std::lock_guard<std::mutex> lock (mutex);
    handler = std::move (h);
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::getRequests() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return requests;
}

void LoopbackHttpServer::clearRequests()
{
    const std::lock_guard<std::mutex> lock (mutex);
    requests.clear();
}

void LoopbackHttpServer::run()
{
    while (! stopping)
    {
        // The short timeout bounds how long an idle loop goes without checking the stop flag.
        if (! waitReadable (listener, 20))
            continue;
        const int connection = ::accept (listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        serve (connection);
        ::close (connection);
    }
}

void LoopbackHttpServer::serve (int connection)
{
    std::string data;
    char buffer[4096];
    size_t headerEnd = std::string::npos;
    const auto readMore = [&] {
        if (! waitReadable (connection, 5000))
            return false;
        const auto n = ::recv (connection, buffer, sizeof (buffer), 0);
        if (n <= 0)
            return false;
        data.append (buffer, static_cast<size_t> (n));
        return true;
    };
    // The blank line may arrive split over two reads, so the search covers all data so far. A
    // client that stops before it gets no answer and is not recorded.
    while ((headerEnd = data.find ("\r\n\r\n")) == std::string::npos)
        if (! readMore())
            return;

    Request request;
    std::istringstream head (data.substr (0, headerEnd));
    std::string line;
    std::getline (head, line);
    std::istringstream first (line);
    first >> request.method >> request.path;
    while (std::getline (head, line))
    {
        const auto colon = line.find (':');
        if (colon != std::string::npos)
            request.headers[lower (trim (line.substr (0, colon)))] = trim (line.substr (colon + 1));
    }
    // A client that sent this header may hold its body back until it sees the interim answer.
    if (lower (request.header ("expect")) == "100-continue")
        sendAll (connection, "HTTP/1.1 100 Continue\r\n\r\n");
    const auto length = static_cast<size_t> (std::atol (request.header ("content-length").c_str()));
    // The 4 is the length of the blank-line marker: with headerEnd at 100 and 150 bytes read, 46
    // body bytes are here. A body cut short is still recorded as far as it came.
    while (data.size() - (headerEnd + 4) < length)
        if (! readMore())
            break;
    request.body = data.substr (headerEnd + 4, length);

    Handler current;
    {
        // Recording before answering means a client that has its answer can rely on getRequests()
        // holding the request. The handler runs outside the lock, so it may itself call
        // setHandler() or getRequests().
        const std::lock_guard<std::mutex> lock (mutex);
        requests.push_back (request);
        current = handler;
    }
    const auto response = current (request);
    if (response.hang)
    {
        // This occupies the only server thread, so no other connection is served meanwhile.
        while (! stopping)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        return;
    }
    std::string text = "HTTP/1.1 " + std::to_string (response.status) + " " + reason (response.status) + "\r\n";
    for (const auto& header : response.headers)
        text += header.first + ": " + header.second + "\r\n";
    // A handler may supply its own Content-Length, even one that disagrees with the body.
    bool lengthGiven = false;
    for (const auto& header : response.headers)
        lengthGiven = lengthGiven || lower (header.first) == "content-length";
    if (response.streamedBytes == 0 && ! lengthGiven)
        text += "Content-Length: " + std::to_string (response.body.size()) + "\r\n";
    text += "Connection: close\r\n\r\n";
    text += response.body;
    bytesSent = 0;
    if (! sendAnswer (connection, text, response.trickleIntervalMs))
        return;

    const std::string piece (64 * 1024, '[');
    for (std::uint64_t left = response.streamedBytes; left > 0 && ! stopping;)
    {
        // The last piece is cut to what is left: 100000 bytes go out as 65536 and then 34464.
        const auto size = static_cast<size_t> (std::min<std::uint64_t> (left, piece.size()));
        const auto sent = sendAll (connection, piece.data(), size);
        bytesSent += sent;
        if (sent < size)
        {
            ++abandonedAnswers;
            return;
        }
        left -= size;
    }
}

bool LoopbackHttpServer::sendAnswer (int connection, const std::string& data, int trickleIntervalMs)
{
    if (trickleIntervalMs <= 0)
    {
        const auto sent = sendAll (connection, data.data(), data.size());
        bytesSent += sent;
        if (sent == data.size())
            return true;
        ++abandonedAnswers;
        return false;
    }
    for (const char c : data)
    {
        // Sleeping in 5 ms steps lets a stop interrupt a long interval. Intervals round up to a
        // multiple of 5, so 12 waits about 15 ms.
        for (int waited = 0; waited < trickleIntervalMs && ! stopping; waited += 5)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        if (stopping || sendAll (connection, &c, 1) != 1)
        {
            ++abandonedAnswers;
            return false;
        }
        ++bytesSent;
    }
    return true;
}
