#pragma once
#include <windows.h>
#include <objidl.h>

// Growable byte buffer behind an ISequentialStream: the buffer of whole files, JSON text,
// resources and HTTP bodies. Contents are the bytes [readPosition, length); writes compact the
// consumed bytes away before they ever grow the buffer. One owner, one thread.
class CBaseStream : public ISequentialStream {
 public:
  CBaseStream() = default;
  CBaseStream(const CBaseStream&) = delete;
  CBaseStream& operator=(const CBaseStream&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP Read(void* buffer, ULONG bytes, ULONG* bytesRead) override;
  STDMETHODIMP Write(const void* source, ULONG bytes, ULONG* bytesWritten) override;
  virtual ~CBaseStream() = default;
  virtual HRESULT GrowAndWrite(const void* source, ULONG bytes, ULONG* bytesWritten) = 0;

  // Bytes not yet read.
  const BYTE* Contents() const { return data + readPosition; }
  UINT32 ContentLength() const { return length - readPosition; }

 protected:
  // Moves the unread bytes to the start of the buffer.
  void Compact();

 public:
  volatile LONG refCount = 1;
  BYTE* data = nullptr;
  UINT32 capacity = 0;
  UINT32 length = 0;
  UINT32 readPosition = 0;
};

template <class Heap>
class TMemoryStream : public CBaseStream {
 public:
  ~TMemoryStream() override { Heap::Free(data); }

  HRESULT GrowAndWrite(const void* source, ULONG bytes, ULONG* bytesWritten) override {
    HRESULT hr = Grow(capacity ? capacity : 1024);
    if (FAILED(hr)) return hr;
    return Write(source, bytes, bytesWritten);
  }

  // Adds extraBytes of capacity; the contents, length and read position stay.
  HRESULT Grow(UINT32 extraBytes) {
    UINT32 newCapacity = capacity + extraBytes;
    if (newCapacity < capacity) return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
    BYTE* buffer = nullptr;
    if (newCapacity) {
      buffer = static_cast<BYTE*>(Heap::Allocate(newCapacity));
      if (!buffer) return E_OUTOFMEMORY;
      if (length) memcpy(buffer, data, length);
    }
    Heap::Free(data);
    data = buffer;
    capacity = newCapacity;
    return S_OK;
  }

  // Reserves `bytes` at the end, already counted in the length, for the caller to fill.
  HRESULT AppendSpace(UINT32 bytes, BYTE** pointer) {
    if (!pointer || bytes == 0) return E_INVALIDARG;
    while (bytes > capacity - length) {
      if (readPosition > 0) {
        Compact();
        continue;
      }
      HRESULT hr = Grow(capacity ? capacity : 1024);
      if (FAILED(hr)) return hr;
    }
    *pointer = data + length;
    length += bytes;
    return S_OK;
  }
};

struct default_stream_heap {
  static void* Allocate(size_t bytes) { return malloc(bytes); }
  static void Free(void* p) { free(p); }
};

class CMemoryStream : public TMemoryStream<default_stream_heap> {};
