#pragma once

#include <QByteArray>
#include <QString>

// A picture address taken apart the way the request needs it. The text is
// kept as written (no re-encoding), only split: a camera may want its path
// byte for byte, spaces, stray percent signs and "/../" included.
struct PictureUrl
{
    enum class Flaw { None, Malformed, UnsupportedScheme };

    Flaw flaw = Flaw::None; // why it cannot be used
    QByteArray scheme;      // lower case
    QByteArray authority;   // as written, credentials included
    bool hasUser = false;
    QByteArray user; // percent-decoded
    QByteArray password;
    QByteArray host; // an IPv6 literal keeps its brackets
    QByteArray port; // as written; empty when the address names none
    QByteArray path; // path and query, "/" at least; no fragment

    static PictureUrl split(const QString &url);
    bool isUsable() const { return flaw == Flaw::None; }
    // The port connected to: the one named, else the scheme's own.
    int portNumber() const;
    // "scheme://host[:port]", without credentials.
    QByteArray origin() const;

    // Where a Location header points, as an absolute address.
    static QString resolveLocation(const QString &base, const QByteArray &location);
    // The bytes of a request target that would break the request apart (CR,
    // LF, NUL) percent-encoded; everything else as written.
    static QByteArray wireSafe(const QByteArray &target);
    // 1 to 65535 in at most five digits, nothing else.
    static bool isValidPort(const QByteArray &text);
};
