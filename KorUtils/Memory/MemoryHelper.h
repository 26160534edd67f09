#pragma once

#include <QList>
#include <QtGlobal>

#include <cstring>
#include <type_traits>

// A memory budget check before a large allocation.
class MemoryHelper {
public:
    MemoryHelper() = delete;

    // Bytes the process may still allocate; 0 when the platform does not tell (as here).
    static quint64 availableMemory();
    // True when the amount available is unknown (0) or 70 % of it is more than the bytes wanted.
    static bool canAllocateMemory(qint64 bytes) { return canAllocateMemory(bytes, availableMemory()); }
    static bool canAllocateMemory(qint64 bytes, quint64 available);
};

// Copies count values of T from raw memory that holds that many initialised values.
template <typename T>
QList<T> toArray(const void* memory, qsizetype count)
{
    static_assert(std::is_trivially_copyable_v<T>);
    QList<T> values(count);
    if (count > 0)
        std::memcpy(values.data(), memory, sizeof(T) * static_cast<size_t>(count));
    return values;
}
