// ReadStatus: the status-bar text of instrument reading, per instrument model.
//
// Fed with the readers' events (IHidReadCallback::OnProgress and OnReadEnded, forwarded by the
// program's callback) and with the result of Auto import's start; Text() gives what the status
// bar shows now:
//   "Reading instrument 0201"                                         until its count is known
//   "Reading instrument 0201: 12 of 36"                               while a model is read
//   "Instrument 0201: 36 results read, 30 new, 6 already stored"      when its run completed
//   "Instrument 0201 does not answer: 12 of 36 results read, ..."      when it stalled
//   "Instrument 0201 was unplugged: 12 of 36 results read, ..."        when it went away
//   "No instrument found"                                              when no reader started
// Results that could not be stored add ", 2 not stored". The texts of several models are joined
// with "; " in the order the models started.
//
// Threading: the events may come from the reader threads while the window thread reads Text();
// every member locks. The change notice runs on the thread that caused the change, outside the
// lock; the window hands it over to its own thread (a queued call) before touching a widget.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "vorlix/hid_read_callback.h"

class ReadStatus {
 public:
  using Changed = std::function<void()>;

  // `changed` (may be empty) runs after every change of Text().
  explicit ReadStatus(Changed changed = Changed()) : m_changed(std::move(changed)) {}

  // Auto import asked every reader to start; `started` names the models whose reader started,
  // in order. Forgets the texts of an earlier import; none started gives kNoInstrument.
  void ImportStarted(const std::vector<std::string>& started);
  void OnProgress(const char* productId, int index, int total);
  void OnReadEnded(const ReadSummary& summary);

  std::string Text() const;
  // The text of one model; "" when it has none.
  std::string TextOf(const std::string& productId) const;

  // The texts. A negative total: the count is not known yet.
  static std::string ProgressText(const std::string& productId, int index, int total);
  static std::string EndText(const ReadSummary& summary);
  static constexpr const char* kNoInstrument = "No instrument found";

 private:
  void Set(const std::string& productId, std::string text);

  Changed m_changed;
  mutable std::mutex m_lock;
  std::vector<std::pair<std::string, std::string>> m_texts;  // (model, text) in start order
  bool m_noInstrument = false;
};
