#pragma once

#include <QString>

// A DICOM person name as the windows show it: its components ("DOE^JANE") apart by spaces
// ("DOE JANE"), the one form every window writes a patient's name in.
namespace PersonNameText {

QString display(QString dicomName);

} // namespace PersonNameText
