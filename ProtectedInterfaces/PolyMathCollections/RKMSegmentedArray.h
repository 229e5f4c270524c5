#pragma once

#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

/// Growable array whose elements never move: storage is a table of chunks of 2^kShift elements, so the
/// address of an element stays valid while the array grows (and until it is shrunk past it or cleared).
/// Positions are 1-based: position i lives in chunk (i − 1) >> kShift at cell (i − 1) & kChunkMask.
/// The chunk table starts with 2 slots on first use and doubles; a chunk is allocated when the first
/// element falling in it is appended. With kZeroNewChunks every chunk is zero-filled when allocated,
/// otherwise cells past the count hold whatever the last use left there.
/// Elements are copied bytewise, hence trivially copyable. No locks: one thread at a time.
/// Failures (memory) are returned as null or false and leave the count unchanged.
template <class T, int kShift, bool kZeroNewChunks = false> class RKMSegmentedArray
{
  static_assert(std::is_trivially_copyable<T>::value, "elements are moved bytewise");
  static_assert(kShift >= 0 && kShift <= 16, "chunk size out of range");

public:
  static constexpr int kChunkShift = kShift;
  static constexpr int kChunkSize = 1 << kShift;
  static constexpr int kChunkMask = kChunkSize - 1;
  /// The largest count: positions stay within int.
  static constexpr int kMaxSize = INT_MAX;

  RKMSegmentedArray() = default;
  ~RKMSegmentedArray() { Clear(); }

  /// Sharing chunks would free them twice: copies are explicit (CopyFrom), moves hand the chunks over.
  RKMSegmentedArray(const RKMSegmentedArray &) = delete;
  RKMSegmentedArray &operator=(const RKMSegmentedArray &) = delete;
  RKMSegmentedArray(RKMSegmentedArray &&o) noexcept { Swap(o); }
  RKMSegmentedArray &operator=(RKMSegmentedArray &&o) noexcept
  {
    if (this != &o)
    {
      Clear();
      Swap(o);
    }
    return *this;
  }

  int Size() const { return static_cast<int>(m_count); }
  bool Empty() const { return m_count == 0; }
  /// The number of slots of the chunk table (0 before first use and after Clear).
  int NbSlots() const { return static_cast<int>(m_nbSlots); }
  /// The number of elements the allocated chunks hold.
  long long Capacity() const { return static_cast<long long>(m_nbChunks) << kShift; }

  /// Unchecked access to position 1 … Size().
  T &operator[](int pos) const
  {
    const unsigned i = static_cast<unsigned>(pos - 1);
    return m_table[i >> kShift][i & kChunkMask];
  }

  /// The address of the element at pos, or null outside 1 … Size().
  T *At(int pos) const { return pos >= 1 && pos <= m_count ? &(*this)[pos] : nullptr; }

  /// Appends a copy of value; its address, or null when memory runs out (nothing appended).
  T *Append(const T &value)
  {
    if (m_next == m_chunkEnd)
    {
      if (m_count == kMaxSize || !EnsureChunks(static_cast<int>(m_count) + 1))
        return nullptr;
      SyncCursor();
    }
    T *cell = m_next++;
    ++m_count;
    std::memcpy(static_cast<void *>(cell), &value, sizeof(T));
    return cell;
  }

  /// Appends copies of fill until the count is n; nothing when n ≤ Size(). False when memory runs out,
  /// the count then unchanged.
  bool GrowTo(int n, const T &fill)
  {
    if (n <= m_count)
      return true;
    if (!EnsureChunks(n))
      return false;
    while (m_count < n)
      std::memcpy(static_cast<void *>(&(*this)[static_cast<int>(++m_count)]), &fill, sizeof(T));
    SyncCursor();
    return true;
  }

  /// Cuts the count to n (n < 0 or n > Size() does nothing); chunks wholly past n are freed and the table
  /// is cut to the chunks still needed, released when none is (growth then starts again at 2 slots).
  void Shrink(int n)
  {
    if (n < 0 || n > m_count)
      return;
    const int keep = ChunksFor(n);
    if (n == m_count && keep == m_nbSlots)
      return;
    for (Counter c = keep; c < m_nbChunks; ++c)
    {
      std::free(m_table[c]);
      m_table[c] = nullptr;
    }
    m_nbChunks = keep;
    m_count = n;
    SyncCursor();
    if (keep == 0)
    {
      std::free(m_table);
      m_table = nullptr;
      m_nbSlots = 0;
    }
    else if (keep < m_nbSlots)
    {
      // A smaller block is only a saving; when it cannot be had the larger table serves as well.
      if (void *cut = std::realloc(m_table, static_cast<std::size_t>(keep) * sizeof(T *)))
      {
        m_table = static_cast<T **>(cut);
        m_nbSlots = keep;
      }
    }
  }

  /// Releases every chunk and the table.
  void Clear()
  {
    for (Counter c = 0; c < m_nbChunks; ++c)
      std::free(m_table[c]);
    std::free(m_table);
    m_table = nullptr;
    m_nbSlots = 0;
    m_nbChunks = 0;
    m_count = 0;
    SyncCursor();
  }

  /// Stores value at every position 1 … Size(); keeps the chunks.
  void Fill(const T &value)
  {
    for (int pos = 1; pos <= Size(); ++pos)
      std::memcpy(static_cast<void *>(&(*this)[pos]), &value, sizeof(T));
  }

  /// Makes this array a copy of o (own chunks). False when memory runs out, this array then empty.
  bool CopyFrom(const RKMSegmentedArray &o)
  {
    if (this == &o)
      return true;
    Clear();
    if (o.m_count == 0)
      return true;
    if (!EnsureChunks(o.m_count))
    {
      Clear();
      return false;
    }
    const Counter full = o.m_count >> kShift;
    for (Counter c = 0; c < full; ++c)
      std::memcpy(static_cast<void *>(m_table[c]), o.m_table[c], sizeof(T) * kChunkSize);
    if (const Counter rest = o.m_count & kChunkMask)
      std::memcpy(static_cast<void *>(m_table[full]), o.m_table[full], sizeof(T) * rest);
    m_count = o.m_count;
    SyncCursor();
    return true;
  }

  void Swap(RKMSegmentedArray &o) noexcept
  {
    std::swap(m_nbSlots, o.m_nbSlots);
    std::swap(m_table, o.m_table);
    std::swap(m_count, o.m_count);
    std::swap(m_nbChunks, o.m_nbChunks);
    std::swap(m_next, o.m_next);
    std::swap(m_chunkEnd, o.m_chunkEnd);
  }

private:
  /// Points the append cursor at the cell after the last element when its chunk exists.
  void SyncCursor()
  {
    const Counter c = m_count >> kShift;
    if (m_count < kMaxSize && c < m_nbChunks)
    {
      m_next = m_table[c] + (m_count & kChunkMask);
      m_chunkEnd = m_table[c] + kChunkSize;
    }
    else
      m_next = m_chunkEnd = nullptr;
  }

  static int ChunksFor(int n) { return n <= 0 ? 0 : ((n - 1) >> kShift) + 1; }

  /// Makes chunks for positions 1 … n exist. On failure the chunks already made stay (they are past
  /// the count and harmless) and false is returned.
  bool EnsureChunks(int n)
  {
    const int need = ChunksFor(n);
    if (need <= m_nbChunks)
      return true;
    if (need > m_nbSlots)
    {
      Counter slots = m_nbSlots ? m_nbSlots : 2;
      while (slots < need)
        slots *= 2;
      void *grown = std::realloc(m_table, static_cast<std::size_t>(slots) * sizeof(T *));
      if (!grown)
        return false;
      m_table = static_cast<T **>(grown);
      std::memset(m_table + m_nbSlots, 0, static_cast<std::size_t>(slots - m_nbSlots) * sizeof(T *));
      m_nbSlots = slots;
    }
    while (m_nbChunks < need)
    {
      void *chunk = kZeroNewChunks ? std::calloc(kChunkSize, sizeof(T)) : std::malloc(sizeof(T) * kChunkSize);
      if (!chunk)
        return false;
      m_table[m_nbChunks++] = static_cast<T *>(chunk);
    }
    return true;
  }

  // The counters are wider than int so that a write through an int element cannot alias them: the
  // compiler need not reload them after every element stored.
  typedef std::ptrdiff_t Counter;

  Counter m_nbSlots = 0;
  T **m_table = nullptr;
  Counter m_count = 0;
  /// Chunks 0 … m_nbChunks − 1 are allocated, the later slots null.
  Counter m_nbChunks = 0;
  /// The cell for position Size() + 1 and the end of its chunk; both null when that chunk is not made.
  T *m_next = nullptr;
  T *m_chunkEnd = nullptr;
};
