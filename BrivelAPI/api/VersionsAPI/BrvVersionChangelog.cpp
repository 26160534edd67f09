/*
 * Reads and writes a changelog entry's JSON object: "version" and "changelog" as strings,
 * "releaseDate" through IsoDateText. Writing converts the date to UTC before formatting it as ISO
 * text.
 */
#include "BrivelAPI/api/VersionsAPI/BrvVersionChangelog.h"

#include "BrivelAPI/Common/IsoDateText.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

BrvVersionChangelog BrvVersionChangelog::fromJson(const QJsonObject& json)
{
    return {JsonCoding::decode<QString>(json.value(QStringLiteral("version"))),
            JsonCoding::decode<QString>(json.value(QStringLiteral("changelog"))),
            IsoDateText::decode(json.value(QStringLiteral("releaseDate")))};
}

QJsonObject BrvVersionChangelog::toJson() const
{
    return {{QStringLiteral("version"), version},
            {QStringLiteral("changelog"), changelog},
            {QStringLiteral("releaseDate"), releaseDate.toUTC().toString(Qt::ISODate)}};
}
