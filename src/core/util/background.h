#pragma once

// Work nobody watches happen (loading and writing the catalogue and the guide, building a list's index)
// yields to the threads that draw the window and play the video: on a machine with few cores, a list of
// 200,000 channels loading while the live screen's first frames are drawn would otherwise make those
// frames, and the window thread waiting for them, several times slower. When nothing else wants the
// processor, the work runs at full speed all the same.
namespace Background {

// Lowers the scheduling priority of the calling thread (for the rest of its life).
void yieldToForeground();

} // namespace Background
