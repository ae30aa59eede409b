// A growable text buffer kept from line to line, so a log line is built
// without a fresh allocation once the buffer has grown to the usual size.
#ifndef SANDREL_LINE_BUFFER_H
#define SANDREL_LINE_BUFFER_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace sandrel {

template <typename CharT>
class LineBuffer {
 public:
  void Clear() { m_len = 0; }
  const CharT* Data() const { return m_data.get(); }
  size_t Length() const { return m_len; }

  // Room for at least `extra` more units; false when it can't be had.
  bool Reserve(size_t extra) {
    if (m_cap - m_len >= extra) return true;
    size_t cap = m_cap * 2 > m_len + extra ? m_cap * 2 : m_len + extra;
    std::unique_ptr<CharT[]> data(new (std::nothrow) CharT[cap]);
    if (!data) return false;
    if (m_len != 0) std::memcpy(data.get(), m_data.get(), m_len * sizeof(CharT));
    m_data = std::move(data);
    m_cap = cap;
    return true;
  }

  // Unused room after the text, for writers that fill it directly; Commit
  // then takes what they wrote into the text.
  CharT* End() { return m_data.get() + m_len; }
  void Commit(size_t units) { m_len += units; }

  bool Append(std::basic_string_view<CharT> text) {
    if (!Reserve(text.size())) return false;
    if (!text.empty()) std::memcpy(End(), text.data(), text.size() * sizeof(CharT));
    m_len += text.size();
    return true;
  }

  // A string kept beside the line for writers that produce a string (the
  // printf engine); its text then joins the line through Append.
  std::basic_string<CharT>& Scratch() { return m_scratch; }

 private:
  std::unique_ptr<CharT[]> m_data;
  size_t m_len = 0;
  size_t m_cap = 0;
  std::basic_string<CharT> m_scratch;
};

}  // namespace sandrel

#endif
