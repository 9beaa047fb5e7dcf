#pragma once

// libmpv, opened when first needed instead of at the program's start. It brings about two hundred
// libraries of its own (the codecs and their dependencies), whose loading and linking was most of the
// time before the first screen was drawn. The mpv_* functions the engine calls are defined in
// mpv_library.cpp and forward to the library's own.
namespace MpvLibrary {

// Opens the library (once, whichever thread asks first; the others wait). False when it is missing.
bool load();
// The library's function of that name, or null.
void *symbol(const char *name);

} // namespace MpvLibrary
