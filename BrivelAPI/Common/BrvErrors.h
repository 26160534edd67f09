#pragma once

#include "KorUtils/MetaEnumCases.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// Root of everything BrivelAPI throws. what() is the text a caller may show (a server's message may
// still be empty); windows phrase it for a person through the gateway's one error-sentence helper.
class BrvError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An authorisation status that came without a usable error body.
class BrvHttpError final : public BrvError {
    Q_GADGET
public:
    enum class Kind : qint64 { loginRequired = 401, forbidden = 403 };
    Q_ENUM(Kind)

    explicit BrvHttpError(Kind kind);
    // 401 and 403 give a case; every other status gives none.
    static std::optional<BrvHttpError> fromRawValue(qint64 raw);

    Kind kind() const { return m_kind; }
    qint64 rawValue() const { return static_cast<qint64>(m_kind); }
    bool operator==(const BrvHttpError& other) const { return m_kind == other.m_kind; }

private:
    static const char* text(Kind kind);
    Kind m_kind;
};

// The error codes of the cloud service; the JSON form is the bare integer.
class BrvErrorCodes {
    Q_GADGET
public:
    enum Value : qint64 {
        tokenHasExpired = 402,
        invalidCredentials = 900,
        userBlocked = 901,
        userDeleted = 902,
        passwordDoNotMatch = 2000,
        incorrectPassword = 2001,
        emailIsTaken = 2005,
        emailNotVerified = 2007,
        phoneNotVerified = 2008,
        appleIdAlreadyInUse = 2101,
        emailAddressIsNotCorrect = 3000,
        userNotFound = 3001,
        deviceNotFound = 3004,
        phoneNumberIsNotCorrect = 3005,
        invalidVersion = 3100,
        magicLinkPatientNameIsRequired = 3501,
        couldntFindValidDicom = 3502,
        storageLimitExceeded = 3503,
        uploadLimitExceeded = 3504,
        brivelCloudEgressExceeded = 3505,
        magicLinkAlreadyInUse = 3506,
        magicLinkIsProfanity = 3507,
        magicLinkIncorrectLength = 3508,
        magicLinkInvalidCharacter = 3509,
        magicLinkReservedWord = 3510,
        verifiedEmailNotValid = 4000,
        emailVeritificationCodeNotFound = 4001,
        emailVeritificationCodeExpired = 4002,
        emailVerificationCodeReached = 4003,
        phoneVerificationCodeLimitReached = 4004,
        phoneVerificationCodeNotFound = 4005,
        phoneVerificationCodeExpired = 4006,
        restrictedCountryAlreadyExists = 6000,
        patientHasBeenAlreadyShared = 10000,
        noMessagesAvailable = 10302,
    };
    Q_ENUM(Value)

    constexpr BrvErrorCodes(Value value) : m_value(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return m_value; }
    constexpr qint64 rawValue() const { return m_value; }

    // The case with this raw value; none for any other number.
    static std::optional<BrvErrorCodes> fromRawValue(qint64 raw);
    // Every code, in declaration order.
    static const QList<BrvErrorCodes>& allCases() { return metaEnumCases<BrvErrorCodes, Value>(); }

    QJsonValue toJson() const { return QJsonValue(rawValue()); }
    // Throws JsonDecodingError for anything but an integer that is a code's raw value.
    static BrvErrorCodes fromJson(const QJsonValue& json);

    friend constexpr bool operator==(BrvErrorCodes left, BrvErrorCodes right) { return left.m_value == right.m_value; }
    friend size_t qHash(BrvErrorCodes code, size_t seed = 0) { return qHash(code.rawValue(), seed); }

private:
    Value m_value;
};

// The error body the cloud service sends with a failed call: {"errorCode": n, "message": "..."}.
// Its text is the server's message (empty when it sent none).
class BrvErrorResponse final : public BrvError {
public:
    explicit BrvErrorResponse(BrvErrorCodes errorCode, std::optional<QString> message = std::nullopt);

    BrvErrorCodes errorCode() const { return m_errorCode; }
    const std::optional<QString>& message() const { return m_message; }
    // The HTTP status of the reply that carried the body, when the caller kept it (the STOW uploads
    // do); not part of the body.
    const std::optional<int>& statusCode() const { return m_statusCode; }
    void setStatusCode(std::optional<int> statusCode) { m_statusCode = statusCode; }

    // Strict: "errorCode" must be an integer that is a known code; "message" may be absent or null.
    // Other keys are ignored. Throws JsonDecodingError.
    static BrvErrorResponse fromJson(const QJsonObject& json);
    // The error body in bytes, or none when they are not one.
    static std::optional<BrvErrorResponse> decode(const QByteArray& body);
    QJsonObject toJson() const;

    bool operator==(const BrvErrorResponse& other) const
    {
        return m_errorCode == other.m_errorCode && m_message == other.m_message;
    }

private:
    BrvErrorCodes m_errorCode;
    std::optional<QString> m_message;
    std::optional<int> m_statusCode;
};

class BrvNoInternetConnectionError final : public BrvError {
public:
    BrvNoInternetConnectionError() : BrvError("The internet connection appears to be offline") {}
};

class BrvTimeOutError final : public BrvError {
public:
    BrvTimeOutError() : BrvError("The request timed out.") {}
};

class BrvBadGatewayError final : public BrvError {
public:
    explicit BrvBadGatewayError(std::optional<int> statusCode = std::nullopt)
        : BrvError("The server is unreachable. Please try again later"), m_statusCode(statusCode)
    {
    }
    const std::optional<int>& statusCode() const { return m_statusCode; }   // 502 or 503, when known

private:
    std::optional<int> m_statusCode;
};

// No rule matched, or a successful reply did not have the expected shape. What is known of the
// failure is kept, so that a window can name it: the refused status of a reply, or that no reply came.
class BrvUnknownError final : public BrvError {
public:
    explicit BrvUnknownError(std::optional<int> statusCode = std::nullopt, bool connectionFailed = false)
        : BrvError("Brivel Cloud could not complete the request."),
          m_statusCode(statusCode),
          m_connectionFailed(connectionFailed)
    {
    }
    const std::optional<int>& statusCode() const { return m_statusCode; }
    bool connectionFailed() const { return m_connectionFailed; }   // the connection failed before a reply

private:
    std::optional<int> m_statusCode;
    bool m_connectionFailed = false;
};

// The HTTP client's own error: passed on unchanged for refused server trust, explicit cancellation
// and every failure of calls without a reply body. Callers read responseCode() and underlying().
class BrvHttpClientError final : public BrvError {
public:
    enum class Kind {
        invalidRequest,                // the request could not be formed (no valid URL, an unreadable body)
        serverTrustFailed,             // certificate, host or pinned key refused, or a host not allowed
        sessionTaskFailed,             // the transport failed; see transportFailure()
        explicitlyCancelled,           // the caller cancelled the request
        redirectRefused,               // a redirect to another origin
        unacceptableStatusCode,        // status outside 200 to 299
        unacceptableContentType,       // body of a media type the request does not accept
        missingContentType,            // body without a media type
        responseSerializationFailed,   // body absent, empty or not of the expected form
    };
    enum class TransportFailure {
        none,
        timedOut,
        notConnectedToInternet,
        cannotFindHost,
        cannotConnectToHost,
        networkConnectionLost,
        secureConnectionFailed,
        badServerResponse,
        other,
    };

    explicit BrvHttpClientError(Kind kind, std::optional<int> responseCode = std::nullopt,
                                TransportFailure transportFailure = TransportFailure::none, QString underlying = {});

    Kind kind() const { return m_kind; }
    const std::optional<int>& responseCode() const { return m_responseCode; }   // HTTP status, when one arrived
    TransportFailure transportFailure() const { return m_transportFailure; }
    const QString& underlying() const { return m_underlying; }   // the system's text; never holds a secret
    // The body of a refused reply, for callers that read it (such as a STOW reply that lists the
    // instances it stored); none when no reply arrived or nobody kept it.
    const std::optional<QByteArray>& replyBody() const { return m_replyBody; }
    void setReplyBody(std::optional<QByteArray> body) { m_replyBody = std::move(body); }

private:
    static const char* text(Kind kind);
    // A refused status names its code: "Response status code was unacceptable: 404."
    static std::string description(Kind kind, const std::optional<int>& responseCode);
    Kind m_kind;
    std::optional<int> m_responseCode;
    TransportFailure m_transportFailure;
    QString m_underlying;
    std::optional<QByteArray> m_replyBody;
};

// A credential could not be written to the system keyring; the earlier value stays.
class BrvKeychainError final : public BrvError {
public:
    explicit BrvKeychainError(QString underlying)
        : BrvError("The credentials could not be saved in the system keyring."), m_underlying(std::move(underlying))
    {
    }
    const QString& underlying() const { return m_underlying; }

private:
    QString m_underlying;
};

// A local file to be sent could not be opened or read; nothing was sent. The path stays out of the
// text, since a file name may name a patient.
class BrvFileError final : public BrvError {
public:
    BrvFileError(QString path, QString underlying)
        : BrvError("The file could not be read."), m_path(std::move(path)), m_underlying(std::move(underlying))
    {
    }
    const QString& path() const { return m_path; }
    const QString& underlying() const { return m_underlying; }   // the system's text

private:
    QString m_path;
    QString m_underlying;
};
