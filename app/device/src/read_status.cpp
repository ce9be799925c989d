// Status texts of instrument reading.
#include "read_status.h"

#include <cstdarg>
#include <cstdio>

namespace {

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Output longer than 255 characters is cut, as vsnprintf fills at most the 256-byte buffer with
// its terminator.
std::string Printf(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

// Only exactly 1 takes the singular; 0 gives "results".
const char* Results(int n) { return n == 1 ? "result" : "results"; }

}  // namespace

std::string ReadStatus::ProgressText(const std::string& productId, int index, int total) {
  // A negative total means the count is not known yet; ImportStarted passes -1 to get the bare
  // "Reading instrument 0201".
  if (total < 0) return "Reading instrument " + productId;
  return Printf("Reading instrument %s: %d of %d", productId.c_str(), index, total);
}

std::string ReadStatus::EndText(const ReadSummary& s) {
  // A null product id is shown as an empty model rather than passed to %s.
  const char* model = s.productId != nullptr ? s.productId : "";
  std::string text;
  switch (s.end) {
    case ReadEnd::Completed:
      text = Printf("Instrument %s: %d %s read", model, s.read, Results(s.read));
      break;
    case ReadEnd::Stalled:
      // Completed pluralizes by results read, Stalled and Unplugged by the total: read 1 of total
      // 30 gives "1 of 30 results read".
      text = Printf("Instrument %s does not answer: %d of %d %s read", model, s.read, s.total,
                    Results(s.total));
      break;
    case ReadEnd::Unplugged:
      text = Printf("Instrument %s was unplugged: %d of %d %s read", model, s.read, s.total,
                    Results(s.total));
      break;
  }
  // The store counts follow every ending, while "not stored" appears only when some result failed.
  text += Printf(", %d new, %d already stored", s.added, s.alreadyStored);
  if (s.failed > 0) text += Printf(", %d not stored", s.failed);
  return text;
}

void ReadStatus::ImportStarted(const std::vector<std::string>& started) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_texts.clear();
    // Texts of an earlier import are dropped, so a model that did not start this time vanishes;
    // started models appear in the order given.
    for (const std::string& model : started) m_texts.emplace_back(model, ProgressText(model, 0, -1));
    // An empty start list makes Text show kNoInstrument until a later Set clears the flag.
    m_noInstrument = started.empty();
  }
  // The handler runs after the lock is released, so it may call Text or TextOf.
  if (m_changed) m_changed();
}

void ReadStatus::OnProgress(const char* productId, int index, int total) {
  if (productId == nullptr) return;
  Set(productId, ProgressText(productId, index, total));
}

void ReadStatus::OnReadEnded(const ReadSummary& summary) {
  if (summary.productId == nullptr) return;
  Set(summary.productId, EndText(summary));
}

void ReadStatus::Set(const std::string& productId, std::string text) {
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_noInstrument = false;
    bool known = false;
    // An existing model is updated in place, keeping the display order; a model not seen before is
    // appended at the end.
    for (auto& [model, shown] : m_texts) {
      if (model == productId) {
        shown = std::move(text);
        known = true;
        break;
      }
    }
    if (!known) m_texts.emplace_back(productId, std::move(text));
  }
  if (m_changed) m_changed();
}

std::string ReadStatus::Text() const {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_noInstrument) return kNoInstrument;
  std::string text;
  for (const auto& [model, shown] : m_texts) {
    // Texts are joined with "; " in the order the models first appeared.
    if (!text.empty()) text += "; ";
    text += shown;
  }
  return text;
}

std::string ReadStatus::TextOf(const std::string& productId) const {
  std::lock_guard<std::mutex> lock(m_lock);
  for (const auto& [model, shown] : m_texts) {
    if (model == productId) return shown;
  }
  // An unknown model gives an empty text.
  return std::string();
}
