#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

// A growable array with a movable gap, so that a run of insertions or deletions at one place
// costs amortised O(1) whatever the array's size. Elements are trivially copyable. Callers keep
// indexes in range; the only failure is running out of memory, reported as false.
template <class T>
class TGapBuffer {
 public:
  TGapBuffer() = default;
  TGapBuffer(const TGapBuffer&) = delete;
  TGapBuffer& operator=(const TGapBuffer&) = delete;
  ~TGapBuffer() { free(body); }

  int64_t Length() const { return length; }
  int64_t AllocatedBytes() const { return capacity * static_cast<int64_t>(sizeof(T)); }

  T ValueAt(int64_t index) const { return index < part1Length ? body[index] : body[index + gapLength]; }

  void SetValueAt(int64_t index, T value) {
    if (index < part1Length)
      body[index] = value;
    else
      body[index + gapLength] = value;
  }

  // Makes room for at least `total` elements. Growing a filled buffer adds at least an eighth
  // (up to 16 M elements), so that growing one element at a time still amortises, while a
  // first reservation is taken exactly.
  bool Reserve(int64_t total) {
    if (total <= capacity) return true;
    int64_t grow = capacity / 8;
    if (grow < 64) grow = 64;
    if (grow > (int64_t{1} << 24)) grow = int64_t{1} << 24;
    if (capacity > 0 && total < capacity + grow) total = capacity + grow;
    if (total > INT64_MAX / static_cast<int64_t>(sizeof(T))) return false;
    MoveGap(length);
    T* grown = static_cast<T*>(realloc(body, static_cast<size_t>(total) * sizeof(T)));
    if (!grown) return false;
    body = grown;
    gapLength += total - capacity;
    capacity = total;
    return true;
  }

  bool Insert(int64_t index, const T* values, int64_t count) {
    if (count <= 0) return true;
    if (!EnsureGap(count)) return false;
    MoveGap(index);
    memcpy(body + part1Length, values, static_cast<size_t>(count) * sizeof(T));
    part1Length += count;
    gapLength -= count;
    length += count;
    return true;
  }

  bool InsertValue(int64_t index, T value) { return Insert(index, &value, 1); }

  void Delete(int64_t index, int64_t count) {
    if (count <= 0) return;
    if (index == 0 && count == length) {
      // Everything goes: keep the memory but forget the gap's position.
      part1Length = 0;
      gapLength = capacity;
      length = 0;
      return;
    }
    MoveGap(index);
    gapLength += count;
    length -= count;
  }

  void Clear() { Delete(0, length); }

  // Copies [index, index + count) out; the range must lie within the buffer.
  void GetRange(int64_t index, T* out, int64_t count) const {
    int64_t first = 0;
    if (index < part1Length) {
      first = part1Length - index;
      if (first > count) first = count;
      memcpy(out, body + index, static_cast<size_t>(first) * sizeof(T));
    }
    if (count > first)
      memcpy(out + first, body + index + first + gapLength, static_cast<size_t>(count - first) * sizeof(T));
  }

  // The two stretches of [index, index + count) as they lie in memory, without moving the gap.
  void Segments(int64_t index, int64_t count, const T** first, int64_t* firstCount, const T** second,
                int64_t* secondCount) const {
    int64_t head = 0;
    if (index < part1Length) {
      head = part1Length - index;
      if (head > count) head = count;
    }
    *first = body + index;
    *firstCount = head;
    *second = body + index + head + gapLength;
    *secondCount = count - head;
  }

  // Adds delta to the elements [index, index + count).
  void AddDelta(int64_t index, int64_t count, T delta) {
    int64_t end = index + count;
    int64_t split = end < part1Length ? end : part1Length;
    for (int64_t i = index; i < split; ++i) body[i] += delta;
    for (int64_t i = (index > part1Length ? index : part1Length); i < end; ++i) body[i + gapLength] += delta;
  }

  // The free room after the last element, which the caller fills and then takes with
  // CommitAtEnd; nothing changes until then.
  T* SpaceAtEnd(int64_t* available) {
    MoveGap(length);
    *available = gapLength;
    return body + part1Length;
  }
  void CommitAtEnd(int64_t count) {
    part1Length += count;
    gapLength -= count;
    length += count;
  }

  // Appends `count` elements that the caller fills through the returned pointer.
  T* AppendSpace(int64_t count) {
    if (!EnsureGap(count)) return nullptr;
    MoveGap(length);
    T* space = body + part1Length;
    part1Length += count;
    gapLength -= count;
    length += count;
    return space;
  }

 private:
  bool EnsureGap(int64_t count) { return gapLength >= count || Reserve(length + count); }

  void MoveGap(int64_t index) {
    if (index == part1Length) return;
    if (gapLength > 0) {
      if (index < part1Length)
        memmove(body + index + gapLength, body + index, static_cast<size_t>(part1Length - index) * sizeof(T));
      else
        memmove(body + part1Length, body + part1Length + gapLength,
                static_cast<size_t>(index - part1Length) * sizeof(T));
    }
    part1Length = index;
  }

  T* body = nullptr;
  int64_t capacity = 0;
  int64_t length = 0;
  int64_t part1Length = 0;
  int64_t gapLength = 0;
};
