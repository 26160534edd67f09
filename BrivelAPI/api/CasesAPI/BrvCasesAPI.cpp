/*
 * Maps each call of the teaching-case service onto an HTTP method, a path under api/cases and,
 * where needed, a request record, then hands it to BrvEndpoint, which returns the task the caller
 * awaits. Four local builders nest the paths. chapters and references extend a case's path, and
 * questions extends a chapter's, so every nested call repeats the case id and chapter id it is
 * given. The two file uploads go through uploadCaseFile instead, which checks the display window,
 * builds a multipart form and sends it with AsyncHandler::upload.
 */
#include "BrivelAPI/api/CasesAPI/BrvCasesAPI.h"

#include "BrivelAPI/Common/BrvEndpoint.h"
#include "BrivelAPI/Common/BrvMultipartFormData.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseQuestionAnswerRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvChangeOrderRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvChapterAddFileRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvCreateCaseQuestionRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvUpdateCaseThumnailRequest.h"
#include "BrivelAPI/api/UserAPI/BrvUserRequest.h"

#include "KorUtils/Log.h"

#include <cmath>

using BrvEndpoint::segment;

namespace {

using Method = BrvHttpMethod;

// <base>/api/cases followed by the segments.
QUrl teachingCases(const QStringList& segments = {})
{
    // Every other path here is built on this one. With no segments it is the collection that
    // getCases queries, and teachingCases({segment(12), "score"}) gives <base>/api/cases/12/score.
    return BrvEndpoint::url(QStringLiteral("api/cases"), segments);
}

QUrl chapters(qint64 caseId, const QStringList& segments = {})
{
    // The case id and the fixed "chapters" segment always precede the caller's segments, so
    // chapters(12, {"order"}) gives <base>/api/cases/12/chapters/order.
    return teachingCases(QStringList{segment(caseId), QStringLiteral("chapters")} + segments);
}

QUrl questions(qint64 caseId, qint64 chapterId, const QStringList& segments = {})
{
    // Nests under chapters, so questions(12, 3, {segment(8), "answer"}) gives
    // <base>/api/cases/12/chapters/3/questions/8/answer.
    return chapters(caseId, QStringList{segment(chapterId), QStringLiteral("questions")} + segments);
}

QUrl references(qint64 caseId, const QStringList& segments = {})
{
    // References sit beside chapters, directly under the case, so references(12, {"create"}) gives
    // <base>/api/cases/12/references/create.
    return teachingCases(QStringList{segment(caseId), QStringLiteral("references")} + segments);
}

// A display window value as the whole number the form carries, truncated toward zero; none when it
// is not finite or does not fit a 64-bit integer.
std::optional<QString> windowText(float value)
{
    // The range test must come before the cast, because converting NaN, an infinity or a float
    // outside qint64's range to an integer is undefined behaviour. 2^63 is the first value too
    // large, while -2^63 still fits, hence >= on one side and < on the other.
    constexpr float limit = 9223372036854775808.0f;   // 2^63, exactly a float
    if (!std::isfinite(value) || value >= limit || value < -limit)
        return std::nullopt;
    // The cast drops the fraction toward zero, so 1499.7f gives "1499" and -40.9f gives "-40".
    return QString::number(static_cast<qint64>(value));
}

// Uploads one case file as its multipart form; the DICOM file, for a new one, streams from disk.
template <typename T>
QCoro::Task<T> uploadCaseFile(Method method, QUrl address, float windowWidth, float windowLevel,
                              std::optional<QString> dicom, QByteArray thumbnail,
                              std::optional<BrvCancellationToken> cancellation)
{
    // Both values are converted before the form is built, so a bad window fails the call without
    // opening the DICOM file.
    const std::optional<QString> width = windowText(windowWidth);
    const std::optional<QString> level = windowText(windowLevel);
    if (!width || !level) {
        Log::d(QStringLiteral("The case file was not sent: its display window is out of range."));
        throw BrvUnknownError();
    }
    BrvMultipartFormData form;
    form.appendText(QStringLiteral("WindowWidth"), *width);
    form.appendText(QStringLiteral("WindowLevel"), *level);
    // Without a path no dicom part is written, and the form then holds only the two window values
    // and the thumbnail.
    if (dicom)
        form.appendFile(QStringLiteral("dicom"), *dicom);
    // The thumbnail bytes go in as given, with no check on their size, and are always labelled as
    // a JPEG named thumbnail.jpg.
    form.appendData(QStringLiteral("thumbnail"), thumbnail, QStringLiteral("thumbnail.jpg"), QStringLiteral("image/jpeg"));
    // Checked after every append, so that a DICOM part that could not be read stops the call
    // before any request is made.
    if (form.failure()) {
        Log::d(QStringLiteral("The case file was not sent: its DICOM file cannot be read."));
        throw BrvUnknownError();
    }
    BrvHttpRequest upload;
    upload.method = method;
    upload.url = std::move(address);
    // The default headers are built first. The form's own content type, which names the boundary
    // separating the multipart body's parts, is inserted afterwards so that it describes the body
    // actually sent.
    upload.headers = AsyncHandler::headers(AsyncHandler::jsonMediaType());
    upload.headers.insert(QStringLiteral("Content-Type"), form.contentType());
    upload.body = form.body();
    // The upload takes empty options ({}) and the caller's token, and its result or failure passes
    // straight back to the caller of this coroutine.
    QCoro::Task<T> sent = AsyncHandler::upload<T>(std::move(upload), {}, std::move(cancellation));
    co_return co_await std::move(sent);
}

} // namespace

QCoro::Task<BrvListResponse<BrvCaseListResponse>> BrvCasesAPI::getCases(BrvSearchFilterRequest request)
{
    return BrvEndpoint::request<BrvListResponse<BrvCaseListResponse>>(Method::get, teachingCases(), std::move(request),
                                                                      AsyncHandler::Encoding::searchFilter);
}

QCoro::Task<BrvListResponse<BrvCaseListResponse>> BrvCasesAPI::getUserCases()
{
    // Sends a default-constructed BrvUserRequest with the GET to <base>/api/cases/usercases; how
    // that record is placed in the request is left to BrvEndpoint::request.
    return BrvEndpoint::request<BrvListResponse<BrvCaseListResponse>>(
        Method::get, teachingCases({QStringLiteral("usercases")}), BrvUserRequest{});
}

QCoro::Task<BrvCaseReviewDetailsResponse> BrvCasesAPI::createEmpty()
{
    // A POST to .../createempty with no request object, whose reply is decoded as
    // BrvCaseReviewDetailsResponse.
    return BrvEndpoint::request<BrvCaseReviewDetailsResponse>(Method::post, teachingCases({QStringLiteral("createempty")}));
}

QCoro::Task<> BrvCasesAPI::setFavourite(qint64 caseId)
{
    // setFavourite and clearScore go through command, whose task yields no value, so only success
    // or failure reaches the caller.
    return BrvEndpoint::command(Method::post, teachingCases({segment(caseId), QStringLiteral("favourite")}));
}

QCoro::Task<> BrvCasesAPI::clearScore(qint64 caseId)
{
    return BrvEndpoint::command(Method::deleteMethod, teachingCases({segment(caseId), QStringLiteral("clearscore")}));
}

QCoro::Task<BrvCaseUserScoreResponse> BrvCasesAPI::score(qint64 caseId)
{
    return BrvEndpoint::request<BrvCaseUserScoreResponse>(Method::get, teachingCases({segment(caseId), QStringLiteral("score")}));
}

QCoro::Task<BrvCaseDetails> BrvCasesAPI::details(qint64 caseId)
{
    return BrvEndpoint::request<BrvCaseDetails>(Method::get, teachingCases({segment(caseId)}));
}

QCoro::Task<BrvEmptyResponse> BrvCasesAPI::updateCaseThumbnail(qint64 caseId, qint64 fileId)
{
    // The file id travels in the request body here, whereas Files::update and Files::deleteFile
    // put fileId in the path.
    return BrvEndpoint::request<BrvEmptyResponse>(Method::post, teachingCases({segment(caseId), QStringLiteral("thumbnail")}),
                                                  BrvUpdateCaseThumnailRequest{fileId});
}

QCoro::Task<BrvCaseGeneralResponse> BrvCasesAPI::getGeneral(qint64 caseId)
{
    // getGeneral and updateGeneral share the path .../general, differ only in GET versus PUT, and
    // both decode BrvCaseGeneralResponse.
    return BrvEndpoint::request<BrvCaseGeneralResponse>(Method::get, teachingCases({segment(caseId), QStringLiteral("general")}));
}

QCoro::Task<BrvCaseGeneralResponse> BrvCasesAPI::updateGeneral(qint64 caseId, BrvUpdateCaseGeneralRequest request)
{
    return BrvEndpoint::request<BrvCaseGeneralResponse>(
        Method::put, teachingCases({segment(caseId), QStringLiteral("general")}), std::move(request));
}

QCoro::Task<BrvUpdateCaseDiscussionsResponse> BrvCasesAPI::getDiscussions(qint64 caseId)
{
    // The path segment is "discussion", singular, for both the read and the update.
    return BrvEndpoint::request<BrvUpdateCaseDiscussionsResponse>(
        Method::get, teachingCases({segment(caseId), QStringLiteral("discussion")}));
}

QCoro::Task<BrvUpdateCaseDiscussionsResponse> BrvCasesAPI::updateDiscussions(qint64 caseId,
                                                                              BrvUpdateCaseDiscussionsRequest request)
{
    return BrvEndpoint::request<BrvUpdateCaseDiscussionsResponse>(
        Method::put, teachingCases({segment(caseId), QStringLiteral("discussion")}), std::move(request));
}

QCoro::Task<BrvEmptyResponse> BrvCasesAPI::deleteCase(qint64 caseId)
{
    // A DELETE on the case path itself, such as <base>/api/cases/12, made through request with
    // BrvEmptyResponse, where References::deleteReference uses unreadReply.
    return BrvEndpoint::request<BrvEmptyResponse>(Method::deleteMethod, teachingCases({segment(caseId)}));
}

QCoro::Task<BrvListResponse<BrvCaseFileResponse>> BrvCasesAPI::Files::getList(qint64 caseId)
{
    return BrvEndpoint::request<BrvListResponse<BrvCaseFileResponse>>(
        Method::get, teachingCases({segment(caseId), QStringLiteral("files")}));
}

QCoro::Task<BrvCaseFileResponse> BrvCasesAPI::Files::add(qint64 caseId, BrvAddCaseFileRequest query,
                                                         std::optional<BrvCancellationToken> cancellation)
{
    // A POST to <base>/api/cases/<caseId>/files with the DICOM path, so the form carries the file
    // itself; the reply is decoded as BrvCaseFileResponse.
    return uploadCaseFile<BrvCaseFileResponse>(Method::post, teachingCases({segment(caseId), QStringLiteral("files")}),
                                               query.windowWidth, query.windowLevel, query.dicom, query.thumbnail,
                                               std::move(cancellation));
}

QCoro::Task<BrvEmptyResponse> BrvCasesAPI::Files::update(qint64 caseId, qint64 fileId, BrvUpdateCaseFileRequest query,
                                                         std::optional<BrvCancellationToken> cancellation)
{
    // A PUT to .../files/<fileId>. Passing std::nullopt instead of a DICOM path limits the form to
    // the window values and the thumbnail.
    return uploadCaseFile<BrvEmptyResponse>(Method::put,
                                            teachingCases({segment(caseId), QStringLiteral("files"), segment(fileId)}),
                                            query.windowWidth, query.windowLevel, std::nullopt, query.thumbnail,
                                            std::move(cancellation));
}

QCoro::Task<BrvEmptyResponse> BrvCasesAPI::Files::deleteFile(qint64 caseId, qint64 fileId)
{
    return BrvEndpoint::request<BrvEmptyResponse>(Method::deleteMethod,
                                                  teachingCases({segment(caseId), QStringLiteral("files"), segment(fileId)}));
}

QCoro::Task<BrvCaseChapterListResponse> BrvCasesAPI::Chapters::createEmpty(qint64 caseId)
{
    // A POST to .../chapters/create with no body, whose reply is decoded as a single
    // BrvCaseChapterListResponse rather than a list.
    return BrvEndpoint::request<BrvCaseChapterListResponse>(Method::post, chapters(caseId, {QStringLiteral("create")}));
}

QCoro::Task<BrvListResponse<BrvCaseChapterListResponse>> BrvCasesAPI::Chapters::getList(qint64 caseId)
{
    return BrvEndpoint::request<BrvListResponse<BrvCaseChapterListResponse>>(Method::get, chapters(caseId));
}

QCoro::Task<BrvUserCaseChapterResponse> BrvCasesAPI::Chapters::get(qint64 caseId, qint64 chapterId)
{
    // A single chapter is decoded as BrvUserCaseChapterResponse, a different type from the entries
    // that getList returns.
    return BrvEndpoint::request<BrvUserCaseChapterResponse>(Method::get, chapters(caseId, {segment(chapterId)}));
}

QCoro::Task<BrvEmptyResponse> BrvCasesAPI::Chapters::update(qint64 caseId, qint64 chapterId,
                                                            BrvCaseChapterUpdateRequest request)
{
    return BrvEndpoint::request<BrvEmptyResponse>(Method::put, chapters(caseId, {segment(chapterId)}),
                                                  std::move(request));
}

QCoro::Task<BrvListResponse<BrvCaseChapterListResponse>> BrvCasesAPI::Chapters::order(qint64 caseId,
                                                                                      QList<qint64> questionIds)
{
    // The ids go in a BrvChangeOrderRequest body, the same record Questions::order sends, posted
    // to .../chapters/order; the reply is decoded as the chapter list.
    return BrvEndpoint::request<BrvListResponse<BrvCaseChapterListResponse>>(
        Method::post, chapters(caseId, {QStringLiteral("order")}), BrvChangeOrderRequest{std::move(questionIds)});
}

QCoro::Task<BrvEmptyResponse> BrvCasesAPI::Chapters::deleteChapter(qint64 caseId, qint64 chapterId)
{
    return BrvEndpoint::request<BrvEmptyResponse>(Method::deleteMethod, chapters(caseId, {segment(chapterId)}));
}

QCoro::Task<BrvListResponse<BrvChapterFileResponse>> BrvCasesAPI::Chapters::Files::getList(qint64 caseId,
                                                                                           qint64 chapterId)
{
    return BrvEndpoint::request<BrvListResponse<BrvChapterFileResponse>>(
        Method::get, chapters(caseId, {segment(chapterId), QStringLiteral("files")}));
}

QCoro::Task<BrvEmptyResponse> BrvCasesAPI::Chapters::Files::add(qint64 caseId, qint64 chapterId, qint64 caseFileId)
{
    // Names the case file by its id in the body, whereas deleteFile puts the same id in the path.
    return BrvEndpoint::request<BrvEmptyResponse>(Method::post,
                                                  chapters(caseId, {segment(chapterId), QStringLiteral("files")}),
                                                  BrvChapterAddFileRequest{caseFileId});
}

QCoro::Task<BrvEmptyResponse> BrvCasesAPI::Chapters::Files::deleteFile(qint64 caseId, qint64 chapterId,
                                                                       qint64 caseFileId)
{
    return BrvEndpoint::request<BrvEmptyResponse>(
        Method::deleteMethod, chapters(caseId, {segment(chapterId), QStringLiteral("files"), segment(caseFileId)}));
}

QCoro::Task<BrvQuestionResponse> BrvCasesAPI::Questions::create(qint64 caseId, qint64 chapterId,
                                                                BrvCaseQuestionType type)
{
    // Only the question's type is sent on creation; its texts are changed separately through
    // update with a BrvQuestionRequest.
    return BrvEndpoint::request<BrvQuestionResponse>(Method::post,
                                                     questions(caseId, chapterId, {QStringLiteral("create")}),
                                                     BrvCreateCaseQuestionRequest{type});
}

QCoro::Task<BrvListResponse<BrvQuestionResponse>> BrvCasesAPI::Questions::getList(qint64 caseId, qint64 chapterId)
{
    return BrvEndpoint::request<BrvListResponse<BrvQuestionResponse>>(Method::get, questions(caseId, chapterId));
}

QCoro::Task<BrvQuestionResponse> BrvCasesAPI::Questions::get(qint64 caseId, qint64 chapterId, qint64 questionId)
{
    return BrvEndpoint::request<BrvQuestionResponse>(Method::get, questions(caseId, chapterId, {segment(questionId)}));
}

QCoro::Task<BrvEmptyResponse> BrvCasesAPI::Questions::update(qint64 caseId, qint64 chapterId, qint64 questionId,
                                                             BrvQuestionRequest request)
{
    return BrvEndpoint::request<BrvEmptyResponse>(Method::put, questions(caseId, chapterId, {segment(questionId)}),
                                                  std::move(request));
}

QCoro::Task<BrvEmptyResponse> BrvCasesAPI::Questions::deleteQuestion(qint64 caseId, qint64 chapterId,
                                                                     qint64 questionId)
{
    return BrvEndpoint::request<BrvEmptyResponse>(Method::deleteMethod,
                                                  questions(caseId, chapterId, {segment(questionId)}));
}

QCoro::Task<BrvListResponse<BrvQuestionResponse>> BrvCasesAPI::Questions::order(qint64 caseId, qint64 chapterId,
                                                                                QList<qint64> questionIds)
{
    // The same order body as Chapters::order, here holding question ids, is posted to the
    // chapter's .../questions/order.
    return BrvEndpoint::request<BrvListResponse<BrvQuestionResponse>>(
        Method::post, questions(caseId, chapterId, {QStringLiteral("order")}),
        BrvChangeOrderRequest{std::move(questionIds)});
}

QCoro::Task<BrvUserQuestionResponse> BrvCasesAPI::Questions::answer(qint64 caseId, qint64 chapterId,
                                                                    qint64 questionId, QString answer)
{
    // The answer text is wrapped in a BrvCaseQuestionAnswerRequest, posted to
    // .../questions/<questionId>/answer, and the reply is decoded as BrvUserQuestionResponse.
    return BrvEndpoint::request<BrvUserQuestionResponse>(
        Method::post, questions(caseId, chapterId, {segment(questionId), QStringLiteral("answer")}),
        BrvCaseQuestionAnswerRequest{std::move(answer)});
}

QCoro::Task<BrvListResponse<BrvCaseReference>> BrvCasesAPI::References::getList(qint64 caseId)
{
    return BrvEndpoint::request<BrvListResponse<BrvCaseReference>>(Method::get, references(caseId));
}

QCoro::Task<BrvCaseReference> BrvCasesAPI::References::get(qint64 caseId, qint64 referenceId)
{
    return BrvEndpoint::request<BrvCaseReference>(Method::get, references(caseId, {segment(referenceId)}));
}

QCoro::Task<BrvCaseReference> BrvCasesAPI::References::update(qint64 caseId, qint64 referenceId,
                                                              BrvCaseReference reference)
{
    return BrvEndpoint::request<BrvCaseReference>(Method::put, references(caseId, {segment(referenceId)}),
                                                  std::move(reference));
}

QCoro::Task<BrvCaseReference> BrvCasesAPI::References::create(qint64 caseId)
{
    // Creation takes no input: a POST to .../references/create whose reply is decoded as
    // BrvCaseReference.
    return BrvEndpoint::request<BrvCaseReference>(Method::post, references(caseId, {QStringLiteral("create")}));
}

QCoro::Task<> BrvCasesAPI::References::deleteReference(qint64 caseId, qint64 referenceId)
{
    return BrvEndpoint::unreadReply(Method::deleteMethod, references(caseId, {segment(referenceId)}));
}
