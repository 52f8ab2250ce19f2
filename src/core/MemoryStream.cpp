/*
 * Gives the stream its COM identity and reference count, reads from the unread range and appends
 * writes at length. Before leaving growth to the derived class's GrowAndWrite, it reclaims the
 * consumed bytes.
 */
#include "MemoryStream.h"
#include <cstring>
#include "RefCount.h"

STDMETHODIMP CBaseStream::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialStream)) {
    *object = static_cast<ISequentialStream*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CBaseStream::AddRef() { return AddReference(&refCount); }
STDMETHODIMP_(ULONG) CBaseStream::Release() { return ReleaseReference(this, &refCount); }

STDMETHODIMP CBaseStream::Read(void* buffer, ULONG bytes, ULONG* bytesRead) {
  if (!buffer || !bytesRead) return E_INVALIDARG;
  UINT32 available = length - readPosition;
  UINT32 n = bytes < available ? bytes : available;
  *bytesRead = n;
  // Zero bytes, whether at the end of the contents or on a zero-byte request, give S_FALSE.
  if (n == 0) return S_FALSE;
  memcpy(buffer, data + readPosition, n);
  readPosition += n;
  return S_OK;
}

STDMETHODIMP CBaseStream::Write(const void* source, ULONG bytes, ULONG* bytesWritten) {
  if (!source || !bytesWritten) return E_INVALIDARG;
  if (bytes <= capacity - length) {
    if (bytes) memcpy(data + length, source, bytes);
    length += bytes;
    *bytesWritten = bytes;
    return S_OK;
  }
  if (readPosition > 0) {
    Compact();
    // After Compact the read position is 0, so this call either fits or grows. With capacity 1024,
    // length 1000 and read position 600, a 500-byte write finds 24 bytes free, compacts to length
    // 400 and then fits.
    return Write(source, bytes, bytesWritten);
  }
  return GrowAndWrite(source, bytes, bytesWritten);
}

void CBaseStream::Compact() {
  UINT32 unread = length - readPosition;
  if (unread) memmove(data, data + readPosition, unread);
  length = unread;
  readPosition = 0;
}
