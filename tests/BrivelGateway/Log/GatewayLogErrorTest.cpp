/*
 * Tests GatewayLogError::redacting, which turns a caught exception into a domain, a code and a
 * message that can be logged. Fixed descriptions and system error words are kept. Free text that
 * may carry patient names, paths or identifiers is replaced by a SHA-256 hash of the text after
 * trimming. A blank or missing text becomes "redacted_message_hash=unknown". The last test
 * requires the JSON form to hold all three fields.
 */
#include "BrivelGateway/Log/GatewayLogError.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelGateway/GatewayError.h"
#include "BrivelGateway/LocalStore/GatewayImportError.h"
#include "DicomModel/DicomModelErrors.h"
#include "KorUtils/KorUtilsError.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

// The expected redacted form is the prefix followed by the lowercase hex SHA-256 of the exact
// bytes passed in.
QString hashOf(const QByteArray& text)
{
    return QStringLiteral("redacted_message_hash=")
        + QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// The body's text is a patient-style name, so its message must come out hashed, next to the status
// code this helper sets.
BrvErrorResponse errorBodyWithStatus(int status)
{
    BrvErrorResponse body(BrvErrorCodes::couldntFindValidDicom, QStringLiteral("Roe^Jane"));
    body.setStatusCode(status);
    return body;
}

// Declared in an anonymous namespace, so the expected domain for it includes "(anonymous
// namespace)::".
class PatientError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

TEST(GatewayLogErrorTest, ErrorsKeepTheirKindAndSystemWordsAndHashWhatMayHoldPatientData)
{
    // std::make_error_code uses the generic category, so its domain is std.generic and its code is
    // ENOSPC.
    const auto noSpace = std::make_error_code(std::errc::no_space_on_device);
    const struct {
        const char* name;
        std::exception_ptr error;
        QString domain;
        qint64 code;
        QString message;   // empty: checked only for what it must not show
    } cases[] = {
        {"a file-system error", std::make_exception_ptr(std::filesystem::filesystem_error(
                                    "copy", "/home/doe/Jane Roe/CT1.dcm", noSpace)),
         QStringLiteral("std.generic"), ENOSPC, {}},
        {"a system error", std::make_exception_ptr(std::system_error(EACCES, std::system_category(), "open")),
         QStringLiteral("std.system"), EACCES,
         QStringLiteral("Permission denied; ") + hashOf(std::system_error(EACCES, std::system_category(), "open").what())},
        {"a JSON decoding error", std::make_exception_ptr(JsonDecodingError(QStringLiteral("Expected String."))),
         QStringLiteral("KorUtils.JsonDecodingError"), 1, hashOf("Expected String.")},
        {"a DICOM model error with a kind",
         std::make_exception_ptr(DicomModelDecodingError(DicomModelDecodingError::Kind::dataCorrupted,
                                                         QStringLiteral("bad"))),
         QStringLiteral("DicomModel.DicomModelDecodingError"), 1, hashOf("bad")},
        {"an error of another class", std::make_exception_ptr(PatientError("  Roe^Jane \n")),
         QStringLiteral("(anonymous namespace)::PatientError"), 1, hashOf("Roe^Jane")},
        {"a blank text", std::make_exception_ptr(std::runtime_error(" \n\t")), QStringLiteral("std::runtime_error"), 1,
         QStringLiteral("redacted_message_hash=unknown")},
        {"something that is no exception", std::make_exception_ptr(42), QStringLiteral("unknown"), 1,
         QStringLiteral("redacted_message_hash=unknown")},
        {"a refused cloud request",
         std::make_exception_ptr(BrvHttpClientError(BrvHttpClientError::Kind::unacceptableStatusCode, 503)),
         QStringLiteral("BrivelAPI.HTTPStatus"), 503, QStringLiteral("Response status code was unacceptable: 503.")},
        {"a cloud error body", std::make_exception_ptr(errorBodyWithStatus(409)), QStringLiteral("BrivelAPI.HTTPStatus"),
         409, QStringLiteral("Brivel Cloud error code 3502; ") + hashOf("Roe^Jane")},
        {"a refused connection",
         std::make_exception_ptr(BrvHttpClientError(BrvHttpClientError::Kind::sessionTaskFailed, std::nullopt,
                                                    BrvHttpClientError::TransportFailure::cannotConnectToHost,
                                                    QStringLiteral("Connection refused to https://h/studies/1.2.3"))),
         QStringLiteral("BrivelAPI.TransportFailure"),
         static_cast<qint64>(BrvHttpClientError::TransportFailure::cannotConnectToHost),
         QStringLiteral("The connection to the server failed.; ")
             + hashOf("Connection refused to https://h/studies/1.2.3")},
        {"a cloud error without a status",
         std::make_exception_ptr(BrvHttpClientError(BrvHttpClientError::Kind::invalidRequest)),
         QStringLiteral("BrvHttpClientError"), 1, QStringLiteral("The request could not be formed.")},
        {"a cloud answer that did not fit", std::make_exception_ptr(BrvUnknownError()), QStringLiteral("BrvUnknownError"),
         1, QStringLiteral("Brivel Cloud could not complete the request.")},
        {"the keyring's answer", std::make_exception_ptr(BrvKeychainError(QStringLiteral("No such interface"))),
         QStringLiteral("BrvKeychainError"), 1,
         QStringLiteral("The credentials could not be saved in the system keyring.; No such interface")},
        {"an unreadable file",
         std::make_exception_ptr(BrvFileError(QStringLiteral("/data/Roe Jane/CT1.dcm"), QStringLiteral("Permission denied"))),
         QStringLiteral("BrvFileError"), 1, QStringLiteral("The file could not be read.; Permission denied")},
        {"the system's own words",
         std::make_exception_ptr(GatewaySystemError(QStringLiteral("Port 104 cannot be opened: Address already in use"))),
         QStringLiteral("GatewaySystemError"), 1, QStringLiteral("Port 104 cannot be opened: Address already in use")},
        {"an import that failed",
         std::make_exception_ptr(GatewayImportError(GatewayImportError::Kind::dicomParseFailed,
                                                    QStringLiteral("cannot read /in/Roe Jane.dcm"))),
         QStringLiteral("BrivelGateway.GatewayImportError"), 2, {}},
    };
    // Each case checks domain and code, and the message where one is given. Every case must also
    // keep out "Roe" and "1.2.3", the patient name and identifier fragments planted in the inputs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GatewayLogError redacted = GatewayLogError::redacting(c.error);
        EXPECT_EQ(redacted.domain, c.domain);
        EXPECT_EQ(redacted.code, c.code);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(redacted.message, c.message);
        }
        EXPECT_FALSE(redacted.message.contains(QStringLiteral("Roe"))) << redacted.message.toStdString();
        EXPECT_FALSE(redacted.message.contains(QStringLiteral("1.2.3"))) << redacted.message.toStdString();
    }
}

// A real copy_file failure supplies the platform's own what() text, which holds the path. Only the
// hash of that trimmed text may appear, after the system words for ENOENT.
TEST(GatewayLogErrorTest, AFileSystemErrorIsHashedWithItsPathNeverShown)
{
    try {
        std::filesystem::copy_file("/nonexistent/Roe Jane/CT1.dcm", "/nonexistent/out.dcm");
        FAIL() << "copying a missing file succeeded";
    } catch (const std::exception& error) {
        const GatewayLogError redacted = GatewayLogError::redacting(error);
        EXPECT_EQ(redacted.domain, QStringLiteral("std.generic"));
        EXPECT_EQ(redacted.code, ENOENT);
        EXPECT_EQ(redacted.message, QStringLiteral("No such file or directory; ") + hashOf(QByteArray(error.what()).trimmed()));
    }
}

// The full value must survive toJson and fromJson unchanged. Removing any one of the three keys
// must make fromJson throw rather than fill in a default.
TEST(GatewayLogErrorTest, JsonFormNeedsAllThreeFields)
{
    const GatewayLogError error{QStringLiteral("std.generic"), 28, QStringLiteral("redacted_message_hash=unknown")};
    EXPECT_EQ(GatewayLogError::fromJson(error.toJson()), error);
    for (const char* key : {"domain", "code", "message"}) {
        SCOPED_TRACE(key);
        QJsonObject json = error.toJson();
        json.remove(QString::fromLatin1(key));
        EXPECT_ANY_THROW(GatewayLogError::fromJson(json));
    }
}
