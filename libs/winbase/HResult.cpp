/*
 * Turns the thread's last Windows error into an HRESULT that never reads as success.
 */
#include "HResult.h"

HRESULT HResultFromLastError() {
  DWORD error = GetLastError();
  if (error == 0) error = ERROR_INTERNAL_ERROR;
  return HRESULT_FROM_WIN32(error);
}
