#pragma once

#include <QString>

// A storage amount as the cards write it: gigabytes with two decimals and a point, "2.50 GB";
// below zero counts as zero. An amount too small to show in hundredths of a gigabyte is written in
// the largest smaller unit it shows in ("5.00 MB", "12.00 KB", "1 B"), never as "0.00 GB".
QString gigabytesText(double gigabytes);
