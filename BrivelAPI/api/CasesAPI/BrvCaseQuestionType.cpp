/*
 * Maps each question type to its text, e.g. multipleChoice to "MultipleChoice".
 */
#include "BrivelAPI/api/CasesAPI/BrvCaseQuestionType.h"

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
