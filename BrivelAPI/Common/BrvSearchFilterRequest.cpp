/*
 * Builds a search filter field by field, moving the filter list in and storing the trailing
 * optionals as given. An empty sorting is replaced by defaultSorting, so every constructed request
 * carries a Sorting object.
 */
#include "BrivelAPI/Common/BrvSearchFilterRequest.h"

// An absent listMode, read or inLastXDays stays absent here, so toJson writes no key for it.
BrvSearchFilterRequest::BrvSearchFilterRequest(qint64 take, qint64 skip, QList<BrvFilterRequest> filter,
                                               std::optional<BrvSortRequest> sorting, bool isAnd,
                                               std::optional<BrvNetworkMagicLinkListMode> listMode,
                                               std::optional<bool> read, std::optional<qint64> inLastXDays)
    : take(take),
      skip(skip),
      filter(std::move(filter)),
      Sorting(sorting.value_or(defaultSorting())),
      isAnd(isAnd),
      listMode(listMode),
      read(read),
      inLastXDays(inLastXDays)
{
}
