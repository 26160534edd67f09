#include "BrivelAPI/api/CasesAPI/BrvCaseQuestionType.h"

const QList<BrvCaseQuestionType>& BrvCaseQuestionType::allCases()
{
    static const QList<BrvCaseQuestionType> all{trueFalse, multipleChoice};
    return all;
}

const char* BrvCaseQuestionType::rawText(Value value)
{
    switch (value) {
    case trueFalse:
        return "TrueFalse";
    case multipleChoice:
        return "MultipleChoice";
    }
    return "";
}
