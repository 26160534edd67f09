#pragma once

#include <QString>

#include <stdexcept>

// Root of everything KorUtils throws.
class KorUtilsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON value that does not hold the expected type or value.
class JsonDecodingError final : public KorUtilsError {
public:
    explicit JsonDecodingError(const QString& detail) : KorUtilsError(detail.toStdString()) {}
};

// A value that has no JSON form (a non-finite number).
class JsonEncodingError final : public KorUtilsError {
public:
    explicit JsonEncodingError(const QString& detail) : KorUtilsError(detail.toStdString()) {}
};
