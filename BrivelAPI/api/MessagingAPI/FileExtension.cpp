/*
 * Maps each attachment kind to its wire text and to the symbol that shows it.
 */
#include "BrivelAPI/api/MessagingAPI/FileExtension.h"

QString FileExtension::iconName() const
{
    return value() == pdf ? QStringLiteral("doc.text") : QStringLiteral("doc");
}

const char* FileExtension::rawText(Value value)
{
    switch (value) {
    case pdf:
        return ".pdf";
    case png:
        return ".png";
    case jpg:
        return ".jpg";
    case jpeg:
        return ".jpeg";
    case txt:
        return ".txt";
    case dcm:
        return ".dcm";
    }
    // Reached only for a value that none of the six cases names, such as an out-of-range integer
    // cast to Value.
    return "";
}
