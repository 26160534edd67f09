#pragma once

#include <Qt>

// One key of a table's sort order: a field of its rows and a direction. Compared key by key, the
// first key that tells two rows apart decides.
template <typename Field>
struct LocalSortKey {
    Field field{};
    Qt::SortOrder order = Qt::AscendingOrder;
    bool operator==(const LocalSortKey&) const = default;
};
