#pragma once

#include "BrivelAPI/Common/BrvEmptyResponse.h"
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/BrvHttpRequest.h"
#include "BrivelAPI/Common/BrvHttpResponse.h"
#include "BrivelAPI/Common/BrvMultipartFormData.h"
#include "BrivelAPI/Common/BrvSessionManager.h"

#include "KorUtils/KorUtilsError.h"
#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>
#include <type_traits>

// The request pipeline every cloud endpoint follows: the standard headers, a record turned into
// parameters placed by the method, one request on the shared session, the standard validation, and
// the reply mapped to the decoded record or one typed failure. Callers resume on the GUI thread.
class AsyncHandler {
public:
    AsyncHandler() = delete;

    using Headers = QMap<QString, QString>;
    enum class Encoding {
        methodDefault,   // GET and HEAD: the URL query; other methods: a JSON body
        searchFilter,    // the list endpoints' query form, whatever the method (BrvSearchFilterEncoding)
    };

    static QString jsonMediaType() { return QStringLiteral("application/json"); }
    static QString dicomJsonMediaType() { return QStringLiteral("application/dicom+json"); }

    // "Accept", "Authorization" (the stored token unchanged, only when one is stored) and "BundleId"
    // (the bundle identifier, or empty). The token is read afresh for every request.
    static Headers headers(const QString& accept);

    // The stored user id, for endpoints whose path or record needs it. Throws BrvUnknownError when
    // none is stored, so nothing is sent.
    static qint64 requireUserId();

    // A record's JSON form as parameters; the empty object when it has none or is not an object.
    template <typename Record>
    static QJsonObject parameters(const Record& record)
    {
        try {
            const QJsonValue json = JsonCoding::encode(record);
            return json.isObject() ? json.toObject() : QJsonObject();
        } catch (const KorUtilsError&) {
            return {};
        }
    }

    // The request with the parameters placed as the method or encoding says. A JSON body gets
    // "Content-Type: application/json" unless the headers name one; no parameters give the body {}.
    static BrvHttpRequest makeRequest(BrvHttpMethod method, const QUrl& url, const QJsonObject& parameters,
                                      Headers requestHeaders, Encoding encoding = Encoding::methodDefault);

    // Sends a request whose reply is a T.
    template <typename T>
    static QCoro::Task<T> request(BrvHttpMethod method, QUrl url, QJsonObject parameters = {},
                                  Headers requestHeaders = headers(jsonMediaType()),
                                  Encoding encoding = Encoding::methodDefault)
    {
        BrvHttpRequest request = makeRequest(method, url, parameters, requestHeaders, encoding);
        BrvHttpResponse response = co_await BrvSessionManager::shared().send(std::move(request));
        validate(response, requestHeaders.value(QStringLiteral("Accept")));
        co_return handleResponse<T>(response);
    }

    // Sends a request whose reply body is of no interest.
    static QCoro::Task<> requestEmpty(BrvHttpMethod method, QUrl url, QJsonObject parameters = {},
                                      Headers requestHeaders = headers(jsonMediaType()),
                                      Encoding encoding = Encoding::methodDefault);

    // A GET whose reply is a JSON array of objects (the DICOMweb queries).
    static QCoro::Task<QList<QJsonObject>> getJSON(QUrl url, QJsonObject parameters, QString accept, Encoding encoding,
                                                   Headers extraHeaders = {});

    // Sends an upload (a body already set on the request) whose reply is a T, reporting progress on the
    // GUI thread; the token, when given, cancels it. Every completed upload writes one debug line.
    template <typename T>
    static QCoro::Task<T> upload(BrvHttpRequest request, BrvProgressCallback progress = {},
                                 std::optional<BrvCancellationToken> cancellation = std::nullopt)
    {
        request.uploadProgress = std::move(progress);
        request.cancellation = std::move(cancellation);
        const QString accept = request.header(QStringLiteral("Accept")).value_or(QString());
        BrvHttpResponse response = co_await BrvSessionManager::shared().send(std::move(request));
        validate(response, accept);
        debugPrintRequest(response);
        co_return handleResponse<T>(response);
    }

    // Sends a multipart form by POST with the standard headers, as upload() does. A form whose file
    // cannot be sent fails with BrvUnknownError before anything is sent.
    template <typename T>
    static QCoro::Task<T> uploadForm(QUrl url, BrvMultipartFormData form, BrvProgressCallback progress = {},
                                     std::optional<BrvCancellationToken> cancellation = std::nullopt)
    {
        BrvHttpRequest request = formRequest(std::move(url), form);
        co_return co_await upload<T>(std::move(request), std::move(progress), std::move(cancellation));
    }

    // The standard validation of a reply that arrived: status 200 to 299, and a non-empty body of a
    // media type that accept accepts (parameters such as a charset ignored). Sets response.error.
    static void validate(BrvHttpResponse& response, const QString& accept);

    // The reply as a T, or the failure it maps to, in this order: a 401 clears the stored token;
    // 502 and 503 give BrvBadGatewayError; a time-out BrvTimeOutError; no connection
    // BrvNoInternetConnectionError; refused trust and cancellation the client's error unchanged;
    // otherwise an error body gives BrvErrorResponse, 401 and 403 BrvHttpError, anything else
    // BrvUnknownError. An empty body is a BrvEmptyResponse whatever the success status.
    template <typename T>
    static T handleResponse(const BrvHttpResponse& response)
    {
        if (response.error)
            throwFailure(response);
        if (std::optional<T> value = decodeBody<T>(response))
            return std::move(*value);
        throwGenericFailure(response);
    }

    // Success when the reply passed validation; otherwise the client's error unchanged (the token is
    // not touched, also on 401).
    static void handleEmptyResponse(const BrvHttpResponse& response);

    // The reply as an array of JSON objects; a time-out gives BrvTimeOutError, an error body
    // BrvErrorResponse, anything else that failed the client's error, a success of another shape
    // BrvUnknownError. Writes one diagnostic line for a failure.
    static QList<QJsonObject> handleJSONArray(const BrvHttpResponse& response);

    // One line with the method and path of the request (never its query, headers or body).
    static void debugPrintRequest(const BrvHttpResponse& response);

private:
    template <typename T>
    static std::optional<T> decodeBody(const BrvHttpResponse& response)
    {
        const QByteArray body = response.body.value_or(QByteArray());
        if (body.isEmpty()) {
            if constexpr (std::is_same_v<T, BrvEmptyResponse>)
                return BrvEmptyResponse{};
            return std::nullopt;
        }
        try {
            return JsonCoding::decode<T>(JsonCoding::fromFragment(body));
        } catch (const KorUtilsError&) {
            return std::nullopt;
        }
    }

    // The POST of a form; throws BrvUnknownError for a form that failed.
    static BrvHttpRequest formRequest(QUrl url, const BrvMultipartFormData& form);

    [[noreturn]] static void throwFailure(const BrvHttpResponse& response);
    [[noreturn]] static void throwGenericFailure(const BrvHttpResponse& response);
};
