// Status texts of instrument reading, from the readers' events.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "read_status.h"

namespace {

// Builds a summary with the given counts; `failed` is 0 unless given.
ReadSummary Summary(const char* model, ReadEnd end, int total, int read, int added, int stored,
                    int failed = 0) {
  ReadSummary s;
  s.productId = model;
  s.end = end;
  s.total = total;
  s.read = read;
  s.added = added;
  s.alreadyStored = stored;
  s.failed = failed;
  return s;
}

TEST(ReadStatusTest, EndTexts) {
  struct Row {
    ReadSummary summary;
    const char* text;
  } rows[] = {
      {Summary("0201", ReadEnd::Completed, 36, 36, 30, 6),
       "Instrument 0201: 36 results read, 30 new, 6 already stored"},
      {Summary("0101", ReadEnd::Completed, 1, 1, 1, 0), "Instrument 0101: 1 result read, 1 new, 0 already stored"},
      {Summary("0101", ReadEnd::Completed, 0, 0, 0, 0), "Instrument 0101: 0 results read, 0 new, 0 already stored"},
      {Summary("0201", ReadEnd::Completed, 36, 36, 30, 4, 2),
       "Instrument 0201: 36 results read, 30 new, 4 already stored, 2 not stored"},
      {Summary("0201", ReadEnd::Stalled, 36, 12, 12, 0),
       "Instrument 0201 does not answer: 12 of 36 results read, 12 new, 0 already stored"},
      {Summary("0201", ReadEnd::Unplugged, 36, 12, 10, 2),
       "Instrument 0201 was unplugged: 12 of 36 results read, 10 new, 2 already stored"},
  };
  // The texts use "result" for a count of 1. ", N not stored" is added only when failed is
  // nonzero, and runs that end early use the "read of total" form.
  for (const Row& row : rows) EXPECT_EQ(ReadStatus::EndText(row.summary), row.text);
}

TEST(ReadStatusTest, FollowsAnImportOfTwoModels) {
  int changes = 0;
  // Counts each time the status tells its owner that the text has changed.
  ReadStatus status([&] { ++changes; });
  EXPECT_EQ(status.Text(), "");
  status.ImportStarted({"0201", "0101"});
  EXPECT_EQ(status.Text(), "Reading instrument 0201; Reading instrument 0101");
  status.OnProgress("0101", 0, 30);
  status.OnProgress("0201", 12, 36);
  // The parts keep the order given to ImportStarted and are joined with "; ", whatever order the
  // progress events arrive in.
  EXPECT_EQ(status.Text(), "Reading instrument 0201: 12 of 36; Reading instrument 0101: 0 of 30");
  status.OnReadEnded(Summary("0201", ReadEnd::Completed, 36, 36, 30, 6));
  EXPECT_EQ(status.TextOf("0201"), "Instrument 0201: 36 results read, 30 new, 6 already stored");
  EXPECT_EQ(status.TextOf("0101"), "Reading instrument 0101: 0 of 30");
  // The four changes are the ImportStarted call, the two progress events and the end of the 0201
  // run.
  EXPECT_EQ(changes, 4);

  // The next import forgets the texts of this one.
  status.ImportStarted({});
  // An import with no models gives this text, and the models of the previous import are forgotten.
  EXPECT_EQ(status.Text(), "No instrument found");
  EXPECT_EQ(status.TextOf("0201"), "");
  status.ImportStarted({"0101"});
  EXPECT_EQ(status.Text(), "Reading instrument 0101");
}

TEST(ReadStatusTest, EventsFromTwoReaderThreadsWhileTheWindowReads) {
  ReadStatus status;
  status.ImportStarted({"0201", "0101"});
  auto reader = [&](const char* model) {
    // Each reader sends 201 events, from 0 of 200 to 200 of 200.
    for (int i = 0; i <= 200; ++i) status.OnProgress(model, i, 200);
  };
  std::atomic<bool> done{false};
  std::thread window([&] {
    while (!done.load()) EXPECT_FALSE(status.Text().empty());
  });
  std::thread a(reader, "0201"), b(reader, "0101");
  a.join();
  b.join();
  done.store(true);
  window.join();
  EXPECT_EQ(status.Text(), "Reading instrument 0201: 200 of 200; Reading instrument 0101: 200 of 200");
}

}  // namespace
