#include "BrivelGateway/LocalStore/DicomElementValues.h"

#include <QRegularExpression>

#include <cmath>

namespace DicomElementValues {

namespace {

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QString> string(const QVariantMap& elements, const QString& key)
{
    const QVariant value = elements.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

qint64 integer(const QVariantMap& elements, const QString& key, qint64 fallback)
{
    const QVariant value = elements.value(key);
    if (value.typeId() == QMetaType::QString) {
        static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
        const QString text = value.toString();
        if (!decimal.match(text).hasMatch())
            return fallback;
        bool fits = false;
        const qint64 parsed = text.toLongLong(&fits);
        return fits ? parsed : fallback;
    }
    if (!isNumber(value))
        return fallback;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            return fallback;
        return static_cast<qint64>(number);
    }
    return value.toLongLong();
}

std::optional<double> number(const QVariantMap& elements, const QString& key)
{
    const QVariant value = elements.value(key);
    if (!isNumber(value))
        return std::nullopt;
    return value.toDouble();
}

std::optional<QDateTime> date(const QVariantMap& elements, const QString& key)
{
    const QVariant value = elements.value(key);
    if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid())
        return std::nullopt;
    return value.toDateTime();
}

std::optional<bool> boolean(const QVariantMap& elements, const QString& key)
{
    const QVariant value = elements.value(key);
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

std::optional<QList<float>> floats(const QVariantMap& elements, const QString& key)
{
    const QVariant value = elements.value(key);
    if (!value.canConvert<QList<float>>() || value.typeId() != qMetaTypeId<QList<float>>())
        return std::nullopt;
    return value.value<QList<float>>();
}

} // namespace DicomElementValues
