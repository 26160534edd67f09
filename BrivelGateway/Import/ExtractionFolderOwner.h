#pragma once

#include <QByteArray>

#include <optional>

// Which process made a temporary folder of the manual import, kept in the folder's "owner" file, so that a
// later start can tell the leftover of a process that died from a folder still in use. A process is named
// by the system's boot, its id and its start time: an id used again by a later process, or after a restart
// of the computer, names another process.
namespace ExtractionFolderOwner {

inline constexpr char fileName[] = "owner";

// The record of the process with that id; none when there is no such process.
std::optional<QByteArray> recordOf(qint64 processId);
// The record of this process; none where the system does not tell.
std::optional<QByteArray> currentRecord();

enum class State { running, gone, unknown };
// Whether the record names a process that runs now, one that is gone, or cannot tell (not a record, or
// the system does not tell).
State stateOf(const QByteArray& record);

} // namespace ExtractionFolderOwner
