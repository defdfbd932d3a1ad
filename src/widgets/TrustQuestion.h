#pragma once

#include "PictureFetch.h"

#include <QString>

class QWidget;

// The question put to the user when a download met a certificate the usual
// check rejects: which host, every reason, and the certificate's fingerprint
// (and the one trusted before, when the certificate changed), with "Trust this
// certificate" (or "Trust the new certificate") and "Cancel". Trusting pins
// the certificate for the host and port in the settings store. A certificate
// issued for another name is not offered for trust: the message says why and
// has only "Close".
class TrustQuestion final
{
public:
    // True when the user trusted the certificate and its pin is saved. Opens
    // a modal dialog; the caller must expect its own window to be closed
    // meanwhile. Throws SettingsError when the pin cannot be saved.
    static bool ask(QWidget *parent, const PictureFetch::UntrustedCertificate &certificate,
                    const QString &settingsFile);
};
