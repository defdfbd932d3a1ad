#pragma once

#include "CertificateReasons.h"
#include "CurlMultiDriver.h"

#include <QByteArray>
#include <QString>

// How a transfer's end, as libcurl's result code tells it, is reported to the
// caller: one kind per thing the caller may say or do differently. Some codes
// mean different things at different points of a transfer (a time-out before
// or after connecting, a refusal of memory within the header or the body), so
// the mapping is given what the transfer had seen.
namespace CurlResultMapping {

struct Facts
{
    QString message;        // libcurl's error buffer, else its text for the code
    int systemError = 0;    // CURLINFO_OS_ERRNO
    bool connected = false; // the connection (and any tunnel) was made
    bool bodyStarted = false;
    bool stoppedByHandler = false; // a handler callback asked to stop
    // What the certificate check kept of the server's certificate, if the
    // handshake got that far: its SHA-256 digest (empty: none) and why it
    // failed.
    QByteArray peerSha256;
    CertificateReasons peerReasons;
};

// code: a CURLcode.
CurlMultiDriver::Result fromCode(int code, const Facts &facts);

} // namespace CurlResultMapping
