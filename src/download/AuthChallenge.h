#pragma once

#include <QByteArray>
#include <QString>

// What a server's login challenge (a WWW-Authenticate value) asks for, and
// which hosts asked for which login.
namespace AuthChallenge {

// Whether one of the challenges in the value is a Digest challenge the
// download can answer: algorithm MD5, MD5-sess, SHA-256 or SHA-256-sess (MD5
// when unnamed), and, when it names qop values, "auth" among them.
bool offersDigest(const QByteArray &value);

// The hosts (host:port) that have asked for a Digest login in this run: later
// downloads from them answer the challenge at once instead of sending Basic
// credentials first. Downloads run on more than one thread.
bool wantsDigest(const QString &hostPort);
void rememberDigest(const QString &hostPort);

} // namespace AuthChallenge
