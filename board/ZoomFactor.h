// The board's zoom, shared by the board, its items, the drop handling and the
// jobs that place items: board units times zoomFactor give board-widget
// pixels. Changed only on the GUI thread (wheel, best fit, default fit), and
// never while a job runs, the window being disabled then.
#pragma once

extern double zoomFactor;
