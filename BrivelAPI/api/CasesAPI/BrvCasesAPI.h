#pragma once

#include "BrivelAPI/Common/BrvCancellationToken.h"
#include "BrivelAPI/Common/BrvEmptyResponse.h"
#include "BrivelAPI/Common/BrvListResponse.h"
#include "BrivelAPI/Common/BrvSearchFilterRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvAddCaseFileRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseChapterListResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseChapterUpdateRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseDetails.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseFileResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseGeneralResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseListResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseQuestionType.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseReference.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseReviewDetailsResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseUserScoreResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvChapterFileResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvQuestionRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvQuestionResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvUpdateCaseDiscussionsRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvUpdateCaseDiscussionsResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvUpdateCaseFileRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvUpdateCaseGeneralRequest.h"
#include "BrivelAPI/api/CasesAPI/BrvUserCaseChapterResponse.h"
#include "BrivelAPI/api/CasesAPI/BrvUserQuestionResponse.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The teaching cases under <base>/api/cases: lists, favourites, scores, the case section by section,
// and, in the nested families, its files, chapters, questions and references. Every id is the
// service's and goes into the path as one decimal segment. Failures are those of every JSON endpoint
// (AsyncHandler); nothing is stored or cached, and cancelling a caller stops only the two uploads.
class BrvCasesAPI {
public:
    BrvCasesAPI() = delete;

    // The filter goes into the query through the search-filter encoding.
    static QCoro::Task<BrvListResponse<BrvCaseListResponse>> getCases(BrvSearchFilterRequest request);
    static QCoro::Task<BrvListResponse<BrvCaseListResponse>> getUserCases();
    static QCoro::Task<BrvCaseReviewDetailsResponse> createEmpty();
    static QCoro::Task<> setFavourite(qint64 caseId);
    static QCoro::Task<> clearScore(qint64 caseId);
    static QCoro::Task<BrvCaseUserScoreResponse> score(qint64 caseId);
    static QCoro::Task<BrvCaseDetails> details(qint64 caseId);
    // Makes the case file fileId the source of the case's thumbnail.
    static QCoro::Task<BrvEmptyResponse> updateCaseThumbnail(qint64 caseId, qint64 fileId);
    static QCoro::Task<BrvCaseGeneralResponse> getGeneral(qint64 caseId);
    static QCoro::Task<BrvCaseGeneralResponse> updateGeneral(qint64 caseId, BrvUpdateCaseGeneralRequest request);
    static QCoro::Task<BrvUpdateCaseDiscussionsResponse> getDiscussions(qint64 caseId);
    static QCoro::Task<BrvUpdateCaseDiscussionsResponse> updateDiscussions(qint64 caseId,
                                                                           BrvUpdateCaseDiscussionsRequest request);
    static QCoro::Task<BrvEmptyResponse> deleteCase(qint64 caseId);

    // The image files of a case. The uploads send a multipart form: "WindowWidth" and "WindowLevel"
    // as whole numbers (truncated toward zero), the DICOM file streamed from disk as "dicom" (add
    // only), and the thumbnail as "thumbnail.jpg". A window value that is not finite or does not fit
    // a 64-bit integer, or a DICOM path that is not a readable file with an extension, throws
    // BrvUnknownError before anything is sent. The token, when given, cancels the upload.
    class Files {
    public:
        Files() = delete;

        static QCoro::Task<BrvListResponse<BrvCaseFileResponse>> getList(qint64 caseId);
        static QCoro::Task<BrvCaseFileResponse> add(qint64 caseId, BrvAddCaseFileRequest query,
                                                    std::optional<BrvCancellationToken> cancellation = std::nullopt);
        static QCoro::Task<BrvEmptyResponse> update(qint64 caseId, qint64 fileId, BrvUpdateCaseFileRequest query,
                                                    std::optional<BrvCancellationToken> cancellation = std::nullopt);
        static QCoro::Task<BrvEmptyResponse> deleteFile(qint64 caseId, qint64 fileId);
    };

    class Chapters {
    public:
        Chapters() = delete;

        static QCoro::Task<BrvCaseChapterListResponse> createEmpty(qint64 caseId);
        static QCoro::Task<BrvListResponse<BrvCaseChapterListResponse>> getList(qint64 caseId);
        static QCoro::Task<BrvUserCaseChapterResponse> get(qint64 caseId, qint64 chapterId);
        static QCoro::Task<BrvEmptyResponse> update(qint64 caseId, qint64 chapterId, BrvCaseChapterUpdateRequest request);
        // questionIds: the ids of the case's chapters in their new order.
        static QCoro::Task<BrvListResponse<BrvCaseChapterListResponse>> order(qint64 caseId, QList<qint64> questionIds);
        static QCoro::Task<BrvEmptyResponse> deleteChapter(qint64 caseId, qint64 chapterId);

        // The case files attached to a chapter.
        class Files {
        public:
            Files() = delete;

            static QCoro::Task<BrvListResponse<BrvChapterFileResponse>> getList(qint64 caseId, qint64 chapterId);
            static QCoro::Task<BrvEmptyResponse> add(qint64 caseId, qint64 chapterId, qint64 caseFileId);
            static QCoro::Task<BrvEmptyResponse> deleteFile(qint64 caseId, qint64 chapterId, qint64 caseFileId);
        };
    };

    class Questions {
    public:
        Questions() = delete;

        static QCoro::Task<BrvQuestionResponse> create(qint64 caseId, qint64 chapterId, BrvCaseQuestionType type);
        static QCoro::Task<BrvListResponse<BrvQuestionResponse>> getList(qint64 caseId, qint64 chapterId);
        static QCoro::Task<BrvQuestionResponse> get(qint64 caseId, qint64 chapterId, qint64 questionId);
        static QCoro::Task<BrvEmptyResponse> update(qint64 caseId, qint64 chapterId, qint64 questionId,
                                                    BrvQuestionRequest request);
        static QCoro::Task<BrvEmptyResponse> deleteQuestion(qint64 caseId, qint64 chapterId, qint64 questionId);
        static QCoro::Task<BrvListResponse<BrvQuestionResponse>> order(qint64 caseId, qint64 chapterId,
                                                                       QList<qint64> questionIds);
        // Sent also when the answer is empty.
        static QCoro::Task<BrvUserQuestionResponse> answer(qint64 caseId, qint64 chapterId, qint64 questionId,
                                                           QString answer);
    };

    class References {
    public:
        References() = delete;

        static QCoro::Task<BrvListResponse<BrvCaseReference>> getList(qint64 caseId);
        static QCoro::Task<BrvCaseReference> get(qint64 caseId, qint64 referenceId);
        // Sends the whole record, its own id included, to the reference referenceId.
        static QCoro::Task<BrvCaseReference> update(qint64 caseId, qint64 referenceId, BrvCaseReference reference);
        static QCoro::Task<BrvCaseReference> create(qint64 caseId);
        // Reads nothing of the reply: any reply that passes validation succeeds, and a failure is the
        // client's error unchanged (a 401 leaves the stored token in place).
        static QCoro::Task<> deleteReference(qint64 caseId, qint64 referenceId);
    };
};
