/*
 * Builds QIDO-RS searches and two study questions against the base URL. Each search turns an
 * include list and optional study filters into a BrvQidoRequest, puts it into the URL with
 * BrvQidoUrlEncoding, and issues a GET that yields DICOM JSON objects. Instance searches then pick
 * three UID tags out of each object. UIDs pass through BrvDicomUid::checked while paths are built,
 * so a bad UID throws before any request.
 */
#include "BrivelAPI/api/DicomWeb/BrvQidoAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvEmptyRequest.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"
#include "BrivelAPI/api/DicomWeb/BrvDicomTag.h"
#include "BrivelAPI/api/DicomWeb/BrvDicomUid.h"
#include "BrivelAPI/api/DicomWeb/BrvNumberOsInstancesResponse.h"
#include "BrivelAPI/api/DicomWeb/BrvQidoRequest.h"
#include "BrivelAPI/api/DicomWeb/BrvQidoUrlEncoding.h"
#include "BrivelAPI/api/DicomWeb/BrvStudyExistsResponse.h"
#include "BrivelAPI/api/DicomWeb/BrvTagParser.h"

namespace {

// Keeps the given order; for example, {modality, seriesDate} gives ["00080060", "00080021"].
QStringList tagTexts(std::initializer_list<BrvDicomTag> tags)
{
    QStringList texts;
    for (const BrvDicomTag tag : tags)
        texts << tag.rawValue();
    return texts;
}

QUrl resourceUrl(const QStringList& pathComponents)
{
    return UrlPath::appendingPathComponents(NetworkSettings::baseUrl(), pathComponents);
}

// query defaults to empty, so series and instance searches send no matching keys. BrvQidoRequest
// still writes the include list and the fuzzymatching flag.
QCoro::Task<QList<QJsonObject>> search(QStringList pathComponents, QStringList includefield,
                                       BrvQidoQueryRequest query = {})
{
    const QJsonObject parameters = AsyncHandler::parameters(BrvQidoRequest(std::move(includefield), query));
    BrvHttpRequest request;
    request.url = resourceUrl(pathComponents);
    // Only the URL of the encoded request is kept; the query parameters are already inside it.
    const QUrl url = BrvQidoUrlEncoding().encode(std::move(request), parameters).url;
    // The query is in the URL already; no parameters are left for the pipeline to place.
    co_return co_await AsyncHandler::getJSON(url, {}, AsyncHandler::dicomJsonMediaType(),
                                             AsyncHandler::Encoding::methodDefault);
}

QCoro::Task<QList<BrvInstanceResponse>> searchInstances(QStringList pathComponents)
{
    const QList<QJsonObject> objects = co_await search(std::move(pathComponents), BrvQidoAPI::instanceIncludeFields());
    QList<BrvInstanceResponse> instances;
    instances.reserve(objects.size());
    // Each reply object yields one instance, in reply order, and a tag missing from an object
    // becomes the empty text.
    for (const QJsonObject& object : objects)
        instances.append({BrvTagParser::getStringTag(object, BrvDicomTag::sopInstanceUID),
                          BrvTagParser::getStringTag(object, BrvDicomTag::seriesInstanceUID),
                          BrvTagParser::getStringTag(object, BrvDicomTag::studyInstanceUID)});
    co_return instances;
}

// Shared by both study questions: a GET on studies/{uid}/{question} with the JSON media type and
// no parameters, decoded as Reply. For uid "1.2" and question "exists" the path is
// studies/1.2/exists.
template <typename Reply>
QCoro::Task<Reply> askAboutStudy(QString studyInstanceUID, QString question)
{
    const QStringList path{QStringLiteral("studies"), BrvDicomUid::checked(studyInstanceUID), question};
    const QUrl url = resourceUrl(path);
    co_return co_await AsyncHandler::request<Reply>(BrvHttpMethod::get, url, AsyncHandler::parameters(BrvEmptyRequest{}),
                                                    AsyncHandler::headers(AsyncHandler::jsonMediaType()));
}

} // namespace

const QStringList& BrvQidoAPI::studyIncludeFields()
{
    // The list is built on the first call and the same one is returned afterwards, so callers may
    // keep the reference.
    static const QStringList fields = tagTexts(
        {BrvDicomTag::modality, BrvDicomTag::numberofStudyRelatedInstances, BrvDicomTag::studyDescription});
    return fields;
}

const QStringList& BrvQidoAPI::seriesIncludeFields()
{
    static const QStringList fields = tagTexts({BrvDicomTag::modality, BrvDicomTag::seriesDate,
                                                BrvDicomTag::numberOfSeriesRelatedInstances, BrvDicomTag::seriesNumber});
    return fields;
}

const QStringList& BrvQidoAPI::instanceIncludeFields()
{
    static const QStringList fields =
        tagTexts({BrvDicomTag::modality, BrvDicomTag::seriesDate, BrvDicomTag::numberOfSeriesRelatedInstances});
    return fields;
}

// Returns the helper's task without awaiting it. The path and query move into the helper by value,
// so nothing here must outlive the call.
QCoro::Task<QList<QJsonObject>> BrvQidoAPI::getAll(BrvQidoQueryRequest query)
{
    return search({QStringLiteral("studies")}, studyIncludeFields(), std::move(query));
}

QCoro::Task<QList<QJsonObject>> BrvQidoAPI::getSeries()
{
    return search({QStringLiteral("series")}, seriesIncludeFields());
}

QCoro::Task<QList<QJsonObject>> BrvQidoAPI::getSeries(QString studyInstanceUID)
{
    // Paths are built apart from the co_await: g++ 12 cannot keep literal texts in a list inside one.
    QStringList path{QStringLiteral("studies"), BrvDicomUid::checked(studyInstanceUID), QStringLiteral("series")};
    co_return co_await search(std::move(path), seriesIncludeFields());
}

QCoro::Task<QList<BrvInstanceResponse>> BrvQidoAPI::getInstances()
{
    return searchInstances({QStringLiteral("instances")});
}

QCoro::Task<QList<BrvInstanceResponse>> BrvQidoAPI::getInstances(QString studyInstanceUID)
{
    QStringList path{QStringLiteral("studies"), BrvDicomUid::checked(studyInstanceUID), QStringLiteral("instances")};
    co_return co_await searchInstances(std::move(path));
}

QCoro::Task<QList<BrvInstanceResponse>> BrvQidoAPI::getInstances(QString studyInstanceUID, QString seriesInstanceUID)
{
    QStringList path{QStringLiteral("studies"), BrvDicomUid::checked(studyInstanceUID), QStringLiteral("series"),
                     BrvDicomUid::checked(seriesInstanceUID), QStringLiteral("instances")};
    co_return co_await searchInstances(std::move(path));
}

QCoro::Task<bool> BrvQidoAPI::studyExists(QString studyInstanceUID)
{
    // Only the decoded exists flag is returned; request and decoding failures propagate unchanged.
    const BrvStudyExistsResponse reply =
        co_await askAboutStudy<BrvStudyExistsResponse>(std::move(studyInstanceUID), QStringLiteral("exists"));
    co_return reply.exists;
}

QCoro::Task<qint64> BrvQidoAPI::numberOfInstances(QString studyInstanceUID)
{
    // The path segment is all lower case, "numberofinstances", while the reply's keys are camel
    // case.
    const BrvNumberOsInstancesResponse reply = co_await askAboutStudy<BrvNumberOsInstancesResponse>(
        std::move(studyInstanceUID), QStringLiteral("numberofinstances"));
    co_return reply.numberOfInstances;
}
