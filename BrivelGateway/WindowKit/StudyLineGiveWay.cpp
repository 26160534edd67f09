/*
 * Marks the UID's span at the end of the line and the description's span just after "Study: ",
 * each only where the text matches, with the UID listed first.
 */
#include "BrivelGateway/WindowKit/StudyLineGiveWay.h"

namespace StudyLineGiveWay {

QList<FittingLabel::GiveWay> of(const QString& line, const QString& description, const QString& uid)
{
    const QString lead = QStringLiteral("Study: ");
    QList<FittingLabel::GiveWay> stretches;
    if (line.endsWith(uid))
        stretches.append({line.size() - uid.size(), uid.size(), Qt::ElideMiddle});
    if (line.startsWith(lead + description))
        stretches.append({lead.size(), description.size(), Qt::ElideRight});
    return stretches;
}

} // namespace StudyLineGiveWay
