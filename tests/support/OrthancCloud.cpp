/*
 * Makes this process use the Orthanc peer as its server: the main bundle gets the gateway
 * identifier and the peer's DICOMweb root, and the peer's Basic credentials become the stored
 * token.
 */
#include "tests/support/OrthancCloud.h"

#include "BrivelAPI/Common/NetworkSettings.h"
#include "KorUtils/AppInfo.h"
#include "KorUtils/Bundle/BundleInfo.h"

#include <QFile>
#include <QJsonObject>

OrthancCloud::OrthancCloud()
{
    BundleInfo::setMain(BundleInfo(QJsonObject{{QStringLiteral("CFBundleIdentifier"), AppInfo::gatewayBundleIdentifier()},
                                               {QStringLiteral("BRIVEL_URL"), orthanc.dicomWebRoot().toString()}}));
    NetworkSettings::setToken(QString::fromLatin1(orthanc.authorization()));
    QFile file(authorizationHeaderFile);
    // The permissions are narrowed after open has created the file and before the credentials are
    // written into it; any failure ends the process through qFatal.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write("Authorization: " + orthanc.authorization() + "\n") < 0)
        qFatal("OrthancCloud: cannot write the authorization header file");
}
