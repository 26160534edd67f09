#pragma once

// How much the network activity logger writes (BrvNetworkActivityLogger), from nothing to the most.
enum class BrvLogLevel { off, debug, info, warn, error, fatal };
