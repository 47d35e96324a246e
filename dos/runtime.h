// The DOS build's C library is this runtime's own. Its functions that are
// plain C++ are tested on the host as well, where they must not take the
// place of the host's C library: there the C names get a prefix.
#ifndef BREVLIX_DOS_RUNTIME_H_
#define BREVLIX_DOS_RUNTIME_H_

#ifdef BREVLIX_DOS
#define DOSRT(name) name
#else
#define DOSRT(name) dosrt_##name
#endif

#endif  // BREVLIX_DOS_RUNTIME_H_
