// Reads each file given on the command line as the gateway does (DicomFile, then the JPEG-LS
// conversion), in a process of its own, so that a test sees all the process writes on both streams
// or runs it under valgrind.
#include "KorDCMCore/DicomConverterWrapper.h"
#include "KorDCMCore/DicomFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    for (const QString& path : QCoreApplication::arguments().mid(1)) {
        const bool opened = DicomFile::open(path).has_value();
        const std::optional<QString> converted = DicomConverterWrapper::convertToJPEGLossless(path);
        if (converted && *converted != path)
            QFileInfo(*converted).dir().removeRecursively();
        std::printf("\n%s %s\n", opened ? "opened" : "refused", converted ? "converted" : "not converted");
    }
    return 0;
}
