/*
 * Formats the progress texts and keeps one CStepProgress line. On a terminal the line is redrawn
 * at most every 100 ms; elsewhere a single line is printed when the step ends.
 */
#include "lodestow_policy/progress.h"

#include <cstdint>

#include "lodestow_policy/console.h"

namespace {

const std::chrono::milliseconds kRedrawInterval(100);

}  // namespace

std::string PolicyProgressText(size_t i, size_t n) {
  // In integers: with a floating step, 97 * (100.0 / 97) ends below 100.
  const uint64_t uPercent = n == 0 ? 100 : (static_cast<uint64_t>(i) + 1) * 100 / n;
  // For n = 3, i = 0, 1 and 2 give 33, 66 and 100; n = 0 gives 100 without dividing.
  return "\rPolicy Export in Progress: [" + std::to_string(uPercent) + "%]";
}

std::string CountText(size_t nDone, size_t nTotal) {
  return std::to_string(nDone) + " of " + std::to_string(nTotal);
}

CStepProgress::CStepProgress(TextOf pfnText, size_t nTotal, bool bTerminal)
    : m_pfnText(pfnText), m_nTotal(nTotal), m_bTerminal(bTerminal) {}

void CStepProgress::Show(size_t nDone) {
  m_nShown = nDone;
  if (!m_bTerminal) return;
  const auto now = std::chrono::steady_clock::now();
  // The redraw is skipped only when the item is not the last, a line was already drawn (nonzero
  // width) and less than 100 ms have passed, so the first and the last items always draw.
  if (nDone < m_nTotal && m_nWidth != 0 && now - m_drawn < kRedrawInterval) return;
  m_drawn = now;
  Draw(nDone);
}

void CStepProgress::Draw(size_t nDone) {
  std::string text = m_pfnText(nDone, m_nTotal);
  // Blanks over what a longer earlier text left on the line.
  if (text.size() < m_nWidth) text.append(m_nWidth - text.size(), ' ');
  // The width never shrinks, since shorter texts are padded to it; End takes a nonzero width to
  // mean a line is on screen.
  m_nWidth = text.size();
  Print("\r" + text);
}

void CStepProgress::End() {
  // m_bEnded makes a second End do nothing, and a step with no items prints nothing on either kind
  // of output.
  if (m_bEnded || m_nTotal == 0) return;
  m_bEnded = true;
  if (m_bTerminal) {
    if (m_nWidth == 0) return;
    Print("\n");
  } else if (m_nShown == m_nTotal) {
    Print(m_pfnText(m_nShown, m_nTotal) + "\n");
  }
}
