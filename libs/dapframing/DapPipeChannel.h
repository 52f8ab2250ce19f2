#pragma once
// A debug session over a named pipe, on either end: the engine's server end and the IDE's
// client end read and write it the same way.
#include <windows.h>

#include "DapStream.h"

namespace vantra {

// Overlapped, because a blocking read on a synchronous pipe handle would hold up every write
// from the other thread until data arrives.
class CDapPipeChannel : public IDapChannel {
 public:
  // Takes the handle, which must have been opened with FILE_FLAG_OVERLAPPED.
  explicit CDapPipeChannel(HANDLE pipe);
  ~CDapPipeChannel() override;
  CDapPipeChannel(const CDapPipeChannel&) = delete;
  CDapPipeChannel& operator=(const CDapPipeChannel&) = delete;

  bool Read(char* data, size_t size, size_t* got) override;
  bool Write(const char* data, size_t size) override;
  // From another thread: the read waiting now, and every later one, fails, so that the reading
  // thread ends even when the other end never closes.
  void Abandon();

 private:
  bool Transfer(bool write, char* data, DWORD size, DWORD* done);

  HANDLE pipe_;
  HANDLE readDone_;
  HANDLE writeDone_;
  HANDLE abandoned_;
};

}  // namespace vantra
