/*
 * Checks a memory budget: an unknown amount (0) always allows, otherwise 70 % must exceed the
 * request.
 */
#include "KorUtils/Memory/MemoryHelper.h"

quint64 MemoryHelper::availableMemory()
{
    return 0;
}

bool MemoryHelper::canAllocateMemory(qint64 bytes, quint64 available)
{
    return available == 0 || static_cast<double>(available) * 0.7 > static_cast<double>(bytes);
}
