#pragma once

// The step of a local screen's three-step delete confirmation; a screen keeps an optional one, none
// meaning no alert is shown.
enum class LocalDeleteConfirmationStep { first = 1, second = 2, third = 3 };
