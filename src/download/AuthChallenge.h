#pragma once

#include <QByteArray>

// What a server's login challenge (a WWW-Authenticate value) asks for.
namespace AuthChallenge {

// Whether one of the challenges in the value is a Digest challenge the
// download can answer: algorithm MD5, MD5-sess, SHA-256 or SHA-256-sess (MD5
// when unnamed), and, when it names qop values, "auth" among them.
bool offersDigest(const QByteArray &value);

} // namespace AuthChallenge
