#pragma once

#include "tests/support/OrthancPeer.h"
#include "tests/support/SecretServiceSession.h"
#include "tests/support/TestHome.h"

#include <QString>

// What a benchmark against Orthanc needs in its process: a private home with its own Secret
// Service, Orthanc named as the bundle's "BRIVEL_URL" with its credentials stored as the signed-in
// token, and curl's "Authorization" header in a file of the user's own, so that the secret stays
// out of command lines. Run the process through PrivateNetworkRun; construct it on the GUI thread
// before the first request.
class OrthancCloud {
public:
    OrthancCloud();

    TestHome home;
    SecretServiceSession secretService{home.filePath(QStringLiteral("keyring"))};
    OrthancPeer orthanc;
    const QString authorizationHeaderFile = home.filePath(QStringLiteral("authorization.txt"));
};
