#pragma once

#include <QString>

// The per-user folders of the freedesktop.org base directory rules that Zentora writes besides its
// database and preferences. Each is created when missing.
namespace UserFolders {

// $XDG_STATE_HOME/zentora (default ~/.local/state/zentora): the log files and the window's place,
// things worth keeping between runs but not worth a backup.
QString state();
// $XDG_CACHE_HOME/zentora/pictures (default ~/.cache/zentora/pictures): channel logos, posters, covers
// and backdrops as downloaded; anything there may be deleted at any time.
QString pictureCache();

} // namespace UserFolders
