#pragma once

#include <QString>

#include <sys/types.h>

// The benchmarks' loopback HTTP/1.0 server. It runs in a process of its own,
// so its work counts neither in a benchmark's CPU time nor in its event loop,
// and answers each connection on a thread of its own, so a client that blocks
// (libcurl's easy interface) never waits for it. It serves the files of a
// folder (read at the first request, then kept in memory) as JPEG pictures
// with their length, "/big" as a 2 GB body that then ends, and "/endless" as
// a body that never ends; the connection closes after each answer.
class BenchServer final
{
public:
    // Listens at once: connections made before the server's process runs wait
    // in the queue.
    explicit BenchServer(const QString &folder);
    ~BenchServer();
    BenchServer(const BenchServer &) = delete;
    BenchServer &operator=(const BenchServer &) = delete;

    bool isRunning() const { return m_process > 0; }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path.
    QString url(const QString &path) const;

private:
    pid_t m_process = -1;
    quint16 m_port = 0;
};
