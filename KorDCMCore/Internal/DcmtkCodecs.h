#pragma once

// Registers DCMTK's JPEG-LS encoder and the decoders of the compressed forms we read (JPEG-LS,
// JPEG, RLE). Safe to call from any thread, any number of times; the work happens once.
void registerDcmtkCodecs();
