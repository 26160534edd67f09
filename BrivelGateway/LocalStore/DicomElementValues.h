#pragma once

#include <QDateTime>
#include <QVariantMap>

#include <optional>

// Typed reads of a parsed DICOM element dictionary, where a value of the wrong kind counts as missing.
namespace DicomElementValues {

std::optional<QString> string(const QVariantMap& elements, const QString& key);
// Integers, numbers, and decimal texts ("+12", "-3") that fit 64 bits; anything else gives the fallback.
qint64 integer(const QVariantMap& elements, const QString& key, qint64 fallback);
std::optional<double> number(const QVariantMap& elements, const QString& key);
std::optional<QDateTime> date(const QVariantMap& elements, const QString& key);
std::optional<bool> boolean(const QVariantMap& elements, const QString& key);
std::optional<QList<float>> floats(const QVariantMap& elements, const QString& key);

} // namespace DicomElementValues
