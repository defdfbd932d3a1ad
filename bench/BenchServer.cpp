#include "BenchServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr size_t Chunk = 1 << 20;
constexpr int BigChunks = 2048; // 2 GB

// What runs in the server's process: plain sockets and the C++ library only,
// nothing of Qt, which a forked copy of a Qt program must not touch.
class Serving
{
public:
    Serving(int listener, std::string folder) : m_listener(listener), m_folder(std::move(folder)) {}

    [[noreturn]] void run()
    {
        for (;;) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd >= 0)
                std::thread([this, fd] { serve(fd); }).detach();
        }
    }

private:
    static bool sendAll(int fd, const char *data, size_t size)
    {
        while (size > 0) {
            // No SIGPIPE when a client has gone: that client's answer ends here.
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= size_t(n);
        }
        return true;
    }

    // The whole answer for a file, or nullptr when there is no such file.
    std::shared_ptr<const std::string> fileAnswer(const std::string &path)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        auto known = m_answers.find(path);
        if (known != m_answers.end())
            return known->second;
        // A client that closes before its request arrives leaves an empty
        // path: the folder itself, which is no file to answer with.
        if (path.find("..") != std::string::npos || path.empty() || path.back() == '/')
            return nullptr;
        std::ifstream file(m_folder + path, std::ios::binary);
        if (!file)
            return nullptr;
        const std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto answer = std::make_shared<const std::string>(
            "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n\r\n" + body);
        m_answers.emplace(path, answer);
        return answer;
    }

    void answer(int fd, const std::string &path)
    {
        if (path == "/big" || path == "/endless") {
            const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\n\r\n";
            const std::string zeros(Chunk, '\0');
            if (!sendAll(fd, head.data(), head.size()))
                return;
            for (int n = 0; path == "/endless" || n < BigChunks; ++n)
                if (!sendAll(fd, zeros.data(), zeros.size()))
                    return;
            return;
        }
        if (const auto whole = fileAnswer(path)) {
            sendAll(fd, whole->data(), whole->size());
            return;
        }
        const std::string missing = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        sendAll(fd, missing.data(), missing.size());
    }

    void serve(int fd)
    {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            head.append(buffer, size_t(n));
        }
        std::istringstream requestLine(head.substr(0, head.find("\r\n")));
        std::string method, path;
        requestLine >> method >> path;
        answer(fd, path.substr(0, path.find('?')));
        // Closed after the client has read everything, so it sees an end, not
        // a reset.
        ::shutdown(fd, SHUT_WR);
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        ::close(fd);
    }

    int m_listener;
    std::string m_folder;
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<const std::string>> m_answers;
};

} // namespace

BenchServer::BenchServer(const QString &folder)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 256) != 0) {
        ::close(listener);
        return;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    const std::string root = folder.toStdString();
    m_process = ::fork();
    if (m_process == 0) {
        Serving(listener, root).run();
    }
    ::close(listener);
}

BenchServer::~BenchServer()
{
    if (m_process <= 0)
        return;
    ::kill(m_process, SIGKILL);
    ::waitpid(m_process, nullptr, 0);
}

QString BenchServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}
