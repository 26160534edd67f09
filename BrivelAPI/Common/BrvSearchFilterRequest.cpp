#include "BrivelAPI/Common/BrvSearchFilterRequest.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

BrvSearchFilterRequest::BrvSearchFilterRequest(qint64 take, qint64 skip, QList<BrvFilterRequest> filter,
                                               std::optional<BrvSortRequest> sorting, bool isAnd,
                                               std::optional<BrvNetworkMagicLinkListMode> listMode,
                                               std::optional<bool> read, std::optional<qint64> inLastXDays)
    : take(take),
      skip(skip),
      filter(std::move(filter)),
      Sorting(sorting.value_or(defaultSorting())),
      isAnd(isAnd),
      listMode(listMode),
      read(read),
      inLastXDays(inLastXDays)
{
}

BrvSearchFilterRequest BrvSearchFilterRequest::fromJson(const QJsonObject& json)
{
    BrvSearchFilterRequest request;
    request.take = JsonCoding::decode<qint64>(json.value(QStringLiteral("take")));
    request.skip = JsonCoding::decode<qint64>(json.value(QStringLiteral("skip")));
    request.filter = JsonCoding::decode<QList<BrvFilterRequest>>(json.value(QStringLiteral("filter")));
    request.Sorting = JsonCoding::decode<BrvSortRequest>(json.value(QStringLiteral("Sorting")));
    request.isAnd = JsonCoding::decode<bool>(json.value(QStringLiteral("isAnd")));
    request.listMode = JsonCoding::decode<std::optional<BrvNetworkMagicLinkListMode>>(json.value(QStringLiteral("listMode")));
    request.read = JsonCoding::decode<std::optional<bool>>(json.value(QStringLiteral("read")));
    request.inLastXDays = JsonCoding::decode<std::optional<qint64>>(json.value(QStringLiteral("inLastXDays")));
    return request;
}

QJsonObject BrvSearchFilterRequest::toJson() const
{
    QJsonObject json{{QStringLiteral("take"), take},
                     {QStringLiteral("skip"), skip},
                     {QStringLiteral("filter"), JsonCoding::encode(filter)},
                     {QStringLiteral("Sorting"), Sorting.toJson()},
                     {QStringLiteral("isAnd"), isAnd}};
    if (listMode)
        json.insert(QStringLiteral("listMode"), listMode->toJson());
    if (read)
        json.insert(QStringLiteral("read"), *read);
    if (inLastXDays)
        json.insert(QStringLiteral("inLastXDays"), *inLastXDays);
    return json;
}
