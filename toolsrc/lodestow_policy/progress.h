// The console progress of a long step, for the user watching an export.
// On a terminal one line redraws itself in place as the items go by
// ("\rClients: 250 of 1000"); on a pipe or in a file, where a carriage
// return only makes one long line, the step writes its line once, when it
// ends. Either way the line is closed by one "\n".
#ifndef LODESTOW_PROGRESS_H
#define LODESTOW_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <string>

// "\rPolicy Export in Progress: [<p>%]" after policy i (counting from 0) of
// n, with p = (i + 1) * 100 / n in integers, so the last policy shows 100%
// whatever n is.
std::string PolicyProgressText(size_t i, size_t n);

// "<n> of <N>".
std::string CountText(size_t nDone, size_t nTotal);

class CStepProgress {
 public:
  // The text of the line after nDone of nTotal items.
  typedef std::string (*TextOf)(size_t nDone, size_t nTotal);

  // bTerminal: redraw in place; otherwise one line at the end.
  CStepProgress(TextOf pfnText, size_t nTotal, bool bTerminal);
  CStepProgress(const CStepProgress&) = delete;
  CStepProgress& operator=(const CStepProgress&) = delete;

  // After item nDone (1 to nTotal). On a terminal the line is redrawn at
  // most every tenth of a second, and always for the last item.
  void Show(size_t nDone);
  // Closes the line (a step without items prints nothing). A step that
  // stops early on a pipe leaves no line: its error says what happened.
  void End();

 private:
  void Draw(size_t nDone);

  TextOf m_pfnText;
  size_t m_nTotal;
  bool m_bTerminal;
  size_t m_nShown = 0;
  size_t m_nWidth = 0;
  bool m_bEnded = false;
  std::chrono::steady_clock::time_point m_drawn{};
};

#endif
