#include "ansi-win32.h"

#include <windows.h>

bool toAnsi(const wchar_t* text, char* out, size_t size) {
  const UINT codePage = GetACP();
  BOOL lost = FALSE;
  // UTF-8 holds every well-formed text; it takes neither the best-fit flag
  // nor the question whether a character was lost.
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  return WideCharToMultiByte(codePage, flags, text, -1, out,
                             static_cast<int>(size), nullptr,
                             utf8 ? nullptr : &lost) > 0 &&
         !lost;
}
