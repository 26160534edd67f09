#pragma once

#include "BrivelGateway/WindowKit/FittingLabel.h"

// How the series sheets' study line ("Study: <description> | Patient: <name> (<id>) | UID: <uid>")
// gives way when narrow: the UID first, in its middle, then the description at its end; the patient's
// name and ID and the "UID:" label stay.
namespace StudyLineGiveWay {

QList<FittingLabel::GiveWay> of(const QString& line, const QString& description, const QString& uid);

} // namespace StudyLineGiveWay
