/*
 * Builds a question request by hand, passing the three texts through unchanged and cleaning the
 * list of wrong answers.
 */
#include "BrivelAPI/api/CasesAPI/BrvQuestionRequest.h"

BrvQuestionRequest::BrvQuestionRequest(std::optional<QString> question, std::optional<QString> answer,
                                       std::optional<QString> explanation, const QList<QString>& wrongAnswers)
    : question(std::move(question)), answer(std::move(answer)), explanation(std::move(explanation))
{
    for (const QString& wrongAnswer : wrongAnswers) {
        const QString trimmed = wrongAnswer.trimmed();
        // For example, {" a ", "  ", "b"} becomes {"a", "b"}, with order and duplicates kept.
        if (!trimmed.isEmpty())
            this->wrongAnswers.append(trimmed);
    }
}
