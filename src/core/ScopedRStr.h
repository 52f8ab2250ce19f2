#pragma once
#include "KorrelCore.h"

// Holds one reference on an RStr and gives it back at the end of its scope, so a function that
// builds several strings has a single way out instead of a release on every failure path.
// There is deliberately no conversion to RStr: the formatting functions take RStr through
// "...", where a class object would be passed as itself; call Get() there.
class CScopedRStr {
 public:
  CScopedRStr() = default;
  // Takes over a reference the caller already owns.
  explicit CScopedRStr(RStr owned) : m_s(owned) {}
  ~CScopedRStr() { RStrRelease(m_s); }
  CScopedRStr(const CScopedRStr&) = delete;
  CScopedRStr& operator=(const CScopedRStr&) = delete;

  // For out-parameters; the holder must be empty.
  RStr* operator&() { return &m_s; }
  RStr Get() const { return m_s; }
  const wchar_t* Chars() const { return RStrChars(m_s); }
  unsigned int Length() const { return RStrLength(m_s); }
  // Hands the reference over to the caller.
  RStr Detach() {
    RStr s = m_s;
    m_s = 0;
    return s;
  }
  // Gives back the current reference and takes over `owned`.
  void Reset(RStr owned = 0) {
    RStrRelease(m_s);
    m_s = owned;
  }

 private:
  RStr m_s = 0;
};
