#pragma once

// Registers DCMTK's JPEG-LS encoder and the decoders of the compressed forms we read (JPEG-LS,
// JPEG, RLE). Safe to call from any thread, any number of times; the work happens once.
void registerDcmtkCodecs();

// DCMTK registers its encoder once per process with the parameters of the first call: whatever
// else registers it (a test's fixtures) passes this too, so every encoding takes the same path.
inline constexpr bool jpegLsPreferCookedEncoding = false;
