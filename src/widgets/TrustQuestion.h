#pragma once

#include "PictureFetch.h"

#include <QString>

class QWidget;

// The question put to the user when a download met a certificate the usual
// check rejects: which host, why, and the certificate's fingerprint, with
// "Trust this certificate" and "Cancel". Trusting pins the certificate for
// the host and port in the settings store.
class TrustQuestion final
{
public:
    // True when the user trusted the certificate and its pin is saved. Opens
    // a modal dialog; the caller must expect its own window to be closed
    // meanwhile. Throws SettingsError when the pin cannot be saved.
    static bool ask(QWidget *parent, const PictureFetch::UntrustedCertificate &certificate,
                    const QString &settingsFile);
};
