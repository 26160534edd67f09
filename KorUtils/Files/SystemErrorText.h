#pragma once

#include <QString>

#include <cerrno>
#include <system_error>

// The system's text for an errno value, as a file or socket call failed with it.
inline QString systemErrorText(int error = errno)
{
    return QString::fromStdString(std::error_code(error, std::generic_category()).message());
}
