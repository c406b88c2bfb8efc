/*
 * The constructor opens a loopback socket and starts an accept thread that runs serve() until the
 * destructor raises _stop. Each accepted socket gets its own thread in handle(), which reads one
 * request through readMore(), records it, calls the handler and sends one reply. The handler can
 * therefore run on several threads at once and must guard what it shares with the test. _mutex
 * guards _requests, while _connections belongs to the accept thread until the destructor has
 * joined it.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of web requests: each connection answered by
// the test's handler, every request kept for the test to read. No other network is touched.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LocalHttpServer {
public:
    struct Request {
        std::string method, path, body;
        std::map<std::string, std::string> headers; // names lower-cased
    };
    struct Reply {
        int status = 200;
        std::string body;
        int delayMs = 0;
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit LocalHttpServer(Handler HANDLER) : _handler(std::move(HANDLER)) {
        _listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname() below reads it back for url().
        addr.sin_port = 0;
        ::bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(_listen, 8);
        socklen_t len = sizeof addr;
        ::getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    ~LocalHttpServer() {
        // The accept thread is joined first, so nothing can still append to _connections while the
        // loop walks it. The flag also cuts short a reply delay in progress.
        _stop = true;
        _thread.join();
        for (auto& t : _connections)
            t.join();
        ::close(_listen);
    }

    std::string url(const std::string& PATH) const {
        return "http://127.0.0.1:" + std::to_string(_port) + PATH;
    }
    std::vector<Request> requests() const {
        std::lock_guard lock(_mutex);
        return _requests;
    }
    // A port on which nothing listens.
    static int closedPort() {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(s);
        return ntohs(addr.sin_port);
    }

private:
    void serve() {
        while (!_stop) {
            pollfd p{_listen, POLLIN, 0};
            // The 20 ms timeout brings the loop back to check _stop even when no client connects.
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept(_listen, nullptr, nullptr);
            if (c < 0) continue;
            // Each connection on its own thread, so a slow answer holds up no other request.
            _connections.emplace_back([this, c] {
                handle(c);
                ::close(c);
            });
        }
    }

    // Appends at most 4096 bytes to BUF. Two seconds of silence, a closed peer or an error gives
    // false and leaves BUF as it was.
    bool readMore(int C, std::string& BUF) {
        pollfd p{C, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) return false;
        char chunk[4096];
        ssize_t n = ::recv(C, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        BUF.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    void handle(int C) {
        std::string buf;
        std::size_t end;
        while ((end = buf.find("\r\n\r\n")) == std::string::npos)
            if (!readMore(C, buf)) return;
        Request req;
        std::string head = buf.substr(0, end);
        std::size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        req.method = first.substr(0, first.find(' '));
        // For "GET /a?b=1 HTTP/1.1" the path starts at 4 and the last space is at 10, so 10 - 3 -
        // 1 = 6 characters are taken.
        req.path = first.substr(req.method.size() + 1, first.rfind(' ') - req.method.size() - 1);
        std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            std::size_t next = head.find("\r\n", pos);
            // The last header has no line break after it, because head stops before the blank
            // line.
            if (next == std::string::npos) next = head.size();
            std::string line = head.substr(pos, next - pos);
            auto colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char ch) { return std::tolower(ch); });
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                req.headers[name] = value;
            }
            pos = next + 2;
        }
        std::size_t length =
            req.headers.count("content-length") ? std::stoul(req.headers["content-length"]) : 0;
        // Bytes that arrived along with the head already belong to the body. If the client stops
        // early, the shorter body is still recorded and answered.
        req.body = buf.substr(end + 4);
        while (req.body.size() < length)
            if (!readMore(C, req.body)) break;
        {
            // Recorded before the handler runs, so a test holding the reply finds its request in
            // requests(). The lock ends here, so a slow handler does not block that call.
            std::lock_guard lock(_mutex);
            _requests.push_back(req);
        }
        Reply reply = _handler(req);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.delayMs);
        while (!_stop && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) +
                          " X\r\nContent-Length: " + std::to_string(reply.body.size()) +
                          "\r\nConnection: close\r\n\r\n" + reply.body;
        for (std::size_t sent = 0; sent < out.size();) {
            // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client
            // that hung up into an error return instead of a SIGPIPE that would end the test
            // process.
            ssize_t n = ::send(C, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    Handler _handler;
    int _listen = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    mutable std::mutex _mutex;
    std::vector<Request> _requests;
    std::vector<std::thread> _connections;
    std::thread _thread;
};
