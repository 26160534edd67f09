#include "BrivelAPI/api/DicomWeb/BrvStowAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/BrvSessionManager.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"
#include "BrivelAPI/api/DicomWeb/BrvStowMultipartBody.h"
#include "BrivelAPI/api/DicomWeb/BrvStowResponse.h"

#include "KorUtils/Concurrency/RunOnWorker.h"
#include "KorUtils/KorUtilsError.h"
#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QFile>
#include <QThreadPool>
#include <QUuid>

#include <openssl/evp.h>

#include <memory>
#include <mutex>

using Kind = BrvHttpClientError::Kind;
using TransportFailure = BrvHttpClientError::TransportFailure;

namespace {

constexpr qint64 hashChunkSize = 1024 * 1024;
const QString multipartAccept = QStringLiteral("application/dicom+json,application/json");

BrvRetryPolicySetting& policySetting()
{
    static BrvRetryPolicySetting setting(BrvStowAPI::defaultRetryPolicy());
    return setting;
}

// Hashing reads whole batches: a few threads of its own, so it never waits behind other work.
QThreadPool& hashingPool()
{
    struct HashingPool : QThreadPool {
        HashingPool() { setMaxThreadCount(2); }
    };
    static HashingPool pool;
    return pool;
}

QUrl studiesUrl()
{
    return UrlPath::appendingPathComponents(NetworkSettings::baseUrl(), {QStringLiteral("studies")});
}

QString fileSHA256Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BrvFileError(path, file.errorString());
    return BrvStowAPI::sha256Hex(file);
}

BrvHttpRequest stowRequest(AsyncHandler::Headers headers, QString deviceId, const QString& digest,
                           BrvProgressCallback progress, std::optional<BrvCancellationToken> cancellation)
{
    BrvHttpRequest request;
    request.method = BrvHttpMethod::post;
    request.url = studiesUrl();
    headers.insert(QStringLiteral("Authorization"), NetworkSettings::token().value_or(QString()));
    headers.insert(QStringLiteral("DeviceId"), std::move(deviceId));
    headers.insert(QStringLiteral("X-Content-SHA256"), digest);
    request.headers = std::move(headers);
    request.retryPolicy = BrvStowAPI::retryPolicy();
    request.uploadProgress = std::move(progress);
    request.cancellation = std::move(cancellation);
    return request;
}

[[noreturn]] void throwNoFiles()
{
    throw BrvHttpClientError(Kind::invalidRequest, std::nullopt, TransportFailure::none,
                             QStringLiteral("A batch upload needs at least one file."));
}

// A refused upload, in order: a failure report, the service's error body, else the client's error.
[[noreturn]] void throwStowFailure(const BrvHttpResponse& response, const BrvHttpClientError& error)
{
    // Each keeps the status, so that a refusal can be told from a failure of the service.
    if (response.body) {
        if (std::optional<BrvStowResponse> report = BrvStowResponse::decode(*response.body)) {
            report->setStatusCode(response.statusCode);
            throw *report;
        }
        if (std::optional<BrvErrorResponse> errorBody = BrvErrorResponse::decode(*response.body)) {
            errorBody->setStatusCode(response.statusCode);
            throw *errorBody;
        }
    }
    BrvHttpClientError failure = error;
    failure.setReplyBody(response.body);   // what it says of each instance: BrvStowInstanceOutcomes::ofRefusedReply
    throw failure;
}

// The reply's JSON value after a status that passed (none for an empty 204 or 205), or the failure.
std::optional<QJsonValue> replyValue(const BrvHttpResponse& response)
{
    if (response.error)
        throwStowFailure(response, *response.error);
    const QByteArray body = response.body.value_or(QByteArray());
    if (body.isEmpty()) {
        if (response.statusCode == 204 || response.statusCode == 205)
            return std::nullopt;
        throwStowFailure(response, BrvHttpClientError(Kind::responseSerializationFailed, response.statusCode,
                                                      TransportFailure::none, QStringLiteral("The reply body is empty.")));
    }
    try {
        return JsonCoding::fromFragment(body);
    } catch (const KorUtilsError& decodingError) {
        throwStowFailure(response, BrvHttpClientError(Kind::responseSerializationFailed, response.statusCode,
                                                      TransportFailure::none, QString::fromUtf8(decodingError.what())));
    }
}

} // namespace

QCoro::Task<QJsonObject> BrvStowAPI::upload(QString fileUrl, QString deviceId, BrvProgressCallback progressCompletion,
                                            std::optional<BrvCancellationToken> cancellation)
{
    // Named, not a temporary of the co_await: g++ 12 destroys such a temporary twice.
    auto hash = [fileUrl] { return fileSHA256Hex(fileUrl); };
    const QString digest = co_await runOnWorker(hashingPool(), std::move(hash));

    BrvHttpRequest request = stowRequest({{QStringLiteral("Content-Type"), QStringLiteral("application/dicom")}},
                                         std::move(deviceId), digest, std::move(progressCompletion), std::move(cancellation));
    request.body = BrvFileBody{fileUrl};
    BrvHttpResponse response = co_await BrvSessionManager::shared().send(std::move(request));

    // No Accept header is sent, so only the status is judged.
    if (!response.error && response.statusCode && (*response.statusCode < 200 || *response.statusCode > 299))
        response.error = BrvHttpClientError(Kind::unacceptableStatusCode, response.statusCode);
    const std::optional<QJsonValue> value = replyValue(response);
    if (!value || !value->isObject())
        throw BrvUnknownError();
    co_return value->toObject();
}

QCoro::Task<QJsonObject> BrvStowAPI::upload(QStringList files, QString deviceId, BrvProgressCallback progress,
                                            std::optional<BrvCancellationToken> cancellation,
                                            std::optional<BrvRetryPolicy> retryPolicy)
{
    if (files.isEmpty())
        throwNoFiles();
    auto prepare = [files] { return prepareBody(files); };
    BrvStowBody prepared;   // assigned, not returned from the co_await: g++ 12 destroys such a result twice
    prepared = co_await runOnWorker(hashingPool(), std::move(prepare));
    QJsonObject reply;
    reply = co_await uploadPrepared(std::move(prepared), std::move(deviceId), std::move(progress),
                                    std::move(cancellation), std::move(retryPolicy));
    co_return reply;
}

BrvStowBody BrvStowAPI::prepareBody(const QStringList& files)
{
    if (files.isEmpty())
        throwNoFiles();
    const QByteArray boundary = makeBoundary();
    const std::unique_ptr<BrvStowMultipartBody> body = BrvStowMultipartBody::open(files, boundary);
    try {
        const QString digest = sha256Hex(*body);
        return BrvStowBody{files, boundary, digest, body->fileSizes()};
    } catch (const BrvFileError& error) {
        throw BrvFileError(body->failedFile(), error.underlying());
    }
}

QCoro::Task<QJsonObject> BrvStowAPI::uploadPrepared(BrvStowBody prepared, QString deviceId,
                                                    BrvProgressCallback progress,
                                                    std::optional<BrvCancellationToken> cancellation,
                                                    std::optional<BrvRetryPolicy> retryPolicy)
{
    if (prepared.files.isEmpty())
        throwNoFiles();
    const QStringList files = prepared.files;
    const QByteArray boundary = prepared.boundary;
    BrvHttpRequest request = stowRequest(
        {{QStringLiteral("Content-Type"),
          QStringLiteral("multipart/related; type=application/dicom; boundary=") + QString::fromLatin1(boundary)},
         {QStringLiteral("Accept"), multipartAccept}},
        std::move(deviceId), prepared.digest, std::move(progress), std::move(cancellation));
    if (retryPolicy)
        request.retryPolicy = std::move(*retryPolicy);
    // Every attempt reads the files afresh (and fails when one no longer has the length it was hashed with).
    // Why the last attempt's body could not be read: set on the thread that sends the body.
    struct BodyFailure {
        std::mutex mutex;
        std::optional<QString> reason;
    };
    auto bodyFailure = std::make_shared<BodyFailure>();
    request.body = BrvDeviceBody([files, boundary, sizes = prepared.fileSizes,
                                  bodyFailure]() -> std::unique_ptr<QIODevice> {
        {
            std::lock_guard lock(bodyFailure->mutex);
            bodyFailure->reason.reset();
        }
        std::unique_ptr<BrvStowMultipartBody> body = BrvStowMultipartBody::open(files, boundary, sizes);
        body->setFailureHandler([bodyFailure](const QString&, const QString& reason) {
            std::lock_guard lock(bodyFailure->mutex);
            bodyFailure->reason = reason;
        });
        return body;
    });
    BrvHttpResponse response = co_await BrvSessionManager::shared().send(std::move(request));
    const std::optional<QString> unreadable = [&bodyFailure] {
        std::lock_guard lock(bodyFailure->mutex);
        return bodyFailure->reason;
    }();
    // The transport stopped because a file could not be read, not because of the network.
    if (response.error && response.error->kind() == Kind::sessionTaskFailed && !response.statusCode && unreadable)
        throw BrvHttpClientError(Kind::invalidRequest, std::nullopt, TransportFailure::none,
                                 QStringLiteral("A file of the body could not be read: ") + *unreadable);

    AsyncHandler::validate(response, multipartAccept);
    const std::optional<QJsonValue> value = replyValue(response);
    if (!value)
        co_return QJsonObject();   // 204 or 205: every instance stored
    // Any other reply says which instances were stored only as an object: a bare value (null, a list,
    // a text, a number) says nothing of them, so nothing counts as stored and the files are sent again.
    if (!value->isObject())
        throwStowFailure(response, BrvHttpClientError(Kind::responseSerializationFailed, response.statusCode,
                                                      TransportFailure::none,
                                                      QStringLiteral("The reply is not a JSON object.")));
    co_return value->toObject();
}

BrvRetryPolicy BrvStowAPI::defaultRetryPolicy()
{
    BrvRetryPolicy policy;
    policy.retryableMethods = {BrvHttpMethod::post};
    return policy;
}

BrvRetryPolicy BrvStowAPI::retryPolicy()
{
    return policySetting().value();
}

void BrvStowAPI::setRetryPolicy(BrvRetryPolicy policy)
{
    policySetting().set(std::move(policy));
}

QByteArray BrvStowAPI::makeBoundary()
{
    return QByteArrayLiteral("BOUND") + QUuid::createUuid().toByteArray(QUuid::Id128).toUpper();
}

QString BrvStowAPI::sha256Hex(QIODevice& device)
{
    // OpenSSL's SHA-256 uses the processor's SHA instructions: several times faster than Qt's own,
    // which matters when every byte of every upload is hashed first.
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha256(), nullptr) != 1)
        throw BrvUnknownError();
    QByteArray chunk(hashChunkSize, Qt::Uninitialized);
    while (true) {
        const qint64 read = device.read(chunk.data(), chunk.size());
        if (read < 0) {
            // An unreadable file: its own error, whatever device reads it.
            const auto* file = qobject_cast<QFile*>(&device);
            throw BrvFileError(file ? file->fileName() : QString(), device.errorString());
        }
        if (read == 0)
            break;
        if (EVP_DigestUpdate(hash.get(), chunk.constData(), static_cast<size_t>(read)) != 1)
            throw BrvUnknownError();
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(hash.get(), digest, &length) != 1)
        throw BrvUnknownError();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), length).toHex());
}
