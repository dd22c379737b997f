// The sampled three-lobe Lanczos kernel shared by every processor variant of
// the resizer (one copy, no dispatch).
#pragma once

constexpr int LanczosWeightTableSize = 304;

// Entry k = sinc(k / 100) * sinc(k / 300) for k = 0 to 299; entries 300 to 303
// are zero.
extern const float LanczosWeightTable[LanczosWeightTableSize];
