#pragma once

#include "KorUtils/Bundle/BundleInfo.h"

#include <QString>
#include <QUrl>

// The link to where a user gets Brivel MD, shown where the gateway sends users to it for an account
// or a subscription.
namespace BrivelMDStoreLink {

inline const QString title = QStringLiteral("Open Brivel MD");

// The bundle information's "BRIVEL_MD_STORE_URL" when it is an http or https address with a host,
// else an empty URL: the link hands it to the desktop's opener, so never a file or a program.
QUrl url(const BundleInfo& bundle = BundleInfo::main());

} // namespace BrivelMDStoreLink
