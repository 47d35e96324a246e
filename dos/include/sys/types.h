// <sys/types.h> of the DOS build: the signed size that reads return.
#ifndef BREVLIX_DOS_SYS_TYPES_H_
#define BREVLIX_DOS_SYS_TYPES_H_

typedef __PTRDIFF_TYPE__ ssize_t;

#endif  // BREVLIX_DOS_SYS_TYPES_H_
