#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryFile>

// Captures everything the process writes to standard output, or to standard error, while it lives.
class CapturedOutput {
public:
    enum class Stream { standardOutput, standardError };

    explicit CapturedOutput(Stream stream = Stream::standardOutput);
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    QString text();          // what was written so far
    QStringList lines();     // split at newlines, without the trailing empty part

private:
    QTemporaryFile m_file;
    int m_descriptor;
    int m_savedDescriptor = -1;
};
