/*
 * Defines the shared zoom, starting at one pixel per board unit.
 */
#include "board/ZoomFactor.h"

double zoomFactor = 1.0;
