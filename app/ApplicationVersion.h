#pragma once

// The product version: the window title shows its first three parts, the
// splash all of it.
constexpr char ApplicationVersion[] = "1.0.9.0";
