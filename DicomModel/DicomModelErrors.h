#pragma once

#include <QString>

#include <stdexcept>

// Root of everything DicomModel throws.
class DicomModelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON form that does not decode into a DicomModel value.
class DicomModelDecodingError final : public DicomModelError {
public:
    enum class Kind { typeMismatch, dataCorrupted, keyNotFound };
    DicomModelDecodingError(Kind kind, const QString& description)
        : DicomModelError(description.toStdString()), m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};
