#pragma once

#include <QString>

// A storage amount as the cards write it: gigabytes with two decimals and a point, "2.50 GB";
// below zero counts as zero.
QString gigabytesText(double gigabytes);
