#pragma once

#include <QByteArray>

// The bytes of an MJPEG stream as an IP camera sends it, for the loopback
// servers of tests and benchmarks. Each part ends with the next boundary line,
// so a part is complete (with or without its Content-Length) once sent.
namespace StreamReply {

inline const QByteArray Boundary = "frame";

// The reply's head and the first boundary line.
inline QByteArray head(const QByteArray &boundaryParameter = Boundary)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=" + boundaryParameter + "\r\n\r\n--" +
           Boundary + "\r\n";
}

inline QByteArray part(const QByteArray &jpeg, bool withLength)
{
    QByteArray out = "Content-Type: image/jpeg\r\n";
    if (withLength)
        out += "Content-Length: " + QByteArray::number(jpeg.size()) + "\r\n";
    return out + "\r\n" + jpeg + "\r\n--" + Boundary + "\r\n";
}

} // namespace StreamReply
