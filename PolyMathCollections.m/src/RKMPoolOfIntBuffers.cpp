#include "RKMPoolOfIntBuffers.h"

#include <cstdlib>
#include <cstring>

namespace
{
// log2(s) − 1 for a power of two s ≥ 2: the size class of 2 is 0, of 1024 is 9.
int ClassOf(int s)
{
  int c = 0;
  while ((2 << c) < s)
    ++c;
  return c;
}

// A freed small buffer holds the next free one in its first two ints, where a pointer fits: every buffer
// has at least two ints and starts at a multiple of its size in a block from malloc.
int *NextFree(const int *buffer)
{
  int *next;
  std::memcpy(&next, buffer, sizeof next);
  return next;
}
void SetNextFree(int *buffer, int *next) { std::memcpy(buffer, &next, sizeof next); }
}

RKMPoolOfIntBuffers::RKMPoolOfIntBuffers(int count)
    : m_count(count < 1 ? 1 : count > kMaxClasses ? kMaxClasses : count)
{
  for (int c = 0; c < kMaxClasses; ++c)
  {
    m_current[c] = nullptr;
    m_fill[c] = kBlockInts;
    m_freeHead[c] = nullptr;
  }
}

RKMPoolOfIntBuffers::~RKMPoolOfIntBuffers()
{
  for (int i = 1; i <= m_blocks.Size(); ++i)
    std::free(m_blocks[i]);
  for (RKMHTable_D::Iterator it(m_large); !it.End(); ++it)
    std::free(reinterpret_cast<void *>(*it));
}

int RKMPoolOfIntBuffers::GetSizeOfBuffer(int n)
{
  if (n <= 0 || n > kMaxRequest)
    return 0;
  int s = 2;
  while (s < n)
    s *= 2;
  return s;
}

int *RKMPoolOfIntBuffers::NewBuffer(int n, int &size)
{
  size = 0;
  const int s = GetSizeOfBuffer(n);
  if (!s)
    return nullptr;
  if (s > (2 << (m_count - 1)))
  {
    int *buffer = static_cast<int *>(std::malloc(sizeof(int) * static_cast<std::size_t>(s)));
    if (!buffer)
      return nullptr;
    // Written before the address is filed: the table hands elements on as addresses that a comparison
    // object may read, so no buffer goes in unwritten.
    buffer[0] = s;
    if (FAILED(m_large.Insert(reinterpret_cast<RKMWord>(buffer))))
    {
      std::free(buffer);
      return nullptr;
    }
    size = s;
    return buffer;
  }
  const int c = ClassOf(s);
  int *buffer = m_freeHead[c];
  if (buffer)
    m_freeHead[c] = NextFree(buffer);
  else if (m_fill[c] + s <= m_blockSize)
  {
    buffer = m_current[c] + m_fill[c];
    m_fill[c] += s;
  }
  else
  {
    int *block = static_cast<int *>(std::malloc(sizeof(int) * static_cast<std::size_t>(m_blockSize)));
    if (!block)
      return nullptr;
    if (!m_blocks.Append(block))
    {
      std::free(block);
      return nullptr;
    }
    m_current[c] = block;
    m_fill[c] = s;
    buffer = block;
  }
  size = s;
  return buffer;
}

void RKMPoolOfIntBuffers::DeleteBuffer(int *buffer, int size)
{
  const int s = GetSizeOfBuffer(size);
  if (!buffer || !s)
    return;
  if (s > (2 << (m_count - 1)))
  {
    // Only a buffer this pool handed out is released: a stray address is left alone.
    if (m_large.Remove(reinterpret_cast<RKMWord>(buffer)) == S_OK)
      std::free(buffer);
    return;
  }
  const int c = ClassOf(s);
  SetNextFree(buffer, m_freeHead[c]);
  m_freeHead[c] = buffer;
}
