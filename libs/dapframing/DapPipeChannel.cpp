/*
 * Wraps a pipe handle as an IDapChannel using overlapped I/O, one manual-reset event each for
 * reads and writes. Abandon signals a third event, which ends any wait in progress and makes every
 * later transfer fail. The channel owns the pipe and closes it on destruction.
 */
#include "DapPipeChannel.h"

namespace vantra {

CDapPipeChannel::CDapPipeChannel(HANDLE pipe) : pipe_(pipe) {
  readDone_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  writeDone_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  abandoned_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CDapPipeChannel::~CDapPipeChannel() {
  CloseHandle(pipe_);
  if (readDone_) CloseHandle(readDone_);
  if (writeDone_) CloseHandle(writeDone_);
  if (abandoned_) CloseHandle(abandoned_);
}

bool CDapPipeChannel::Read(char* data, size_t size, size_t* got) {
  *got = 0;
  DWORD n = 0;
  // A single transfer is at most 64 KB. Zero bytes read counts as the end of the stream.
  if (!Transfer(false, data, DWORD(size > 65536 ? 65536 : size), &n)) return false;
  *got = n;
  return n > 0;
}

bool CDapPipeChannel::Write(const char* data, size_t size) {
  while (size > 0) {
    DWORD n = 0;
    // A write may complete only part of the data, so it loops until everything is written. A
    // zero-byte write is treated as failure.
    if (!Transfer(true, const_cast<char*>(data), DWORD(size > 65536 ? 65536 : size), &n) || n == 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

void CDapPipeChannel::Abandon() {
  if (abandoned_) SetEvent(abandoned_);
}

bool CDapPipeChannel::Transfer(bool write, char* data, DWORD size, DWORD* done) {
  if (!readDone_ || !writeDone_ || !abandoned_) return false;
  // Once abandoned, no new transfer is started.
  if (WaitForSingleObject(abandoned_, 0) == WAIT_OBJECT_0) return false;
  OVERLAPPED o = {};
  o.hEvent = write ? writeDone_ : readDone_;
  ResetEvent(o.hEvent);
  BOOL ok = write ? WriteFile(pipe_, data, size, nullptr, &o) : ReadFile(pipe_, data, size, nullptr, &o);
  if (!ok && GetLastError() != ERROR_IO_PENDING) return false;
  HANDLE waits[] = {o.hEvent, abandoned_};
  // This branch is taken when the abandon event fired or the wait failed. The pending operation is
  // cancelled, then waited on until it completes.
  if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
    // The transfer must be over before its OVERLAPPED goes out of scope.
    CancelIoEx(pipe_, &o);
    GetOverlappedResult(pipe_, &o, done, TRUE);
    return false;
  }
  return GetOverlappedResult(pipe_, &o, done, TRUE) != FALSE;
}

}  // namespace vantra
