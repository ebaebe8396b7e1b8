/*
 * Reads quote files into dated trading days, on worker threads where several may run at once, and
 * hands the results over in file order. CapturesInOrder sets up the workers when constructed; each
 * job runs read, which fills a CapturedFile through readCapturedDays and, if asked, adds size and
 * hash with digestOf. take then has the host finish that job, or does the reading itself on the
 * calling thread. Each read fills a result of its own, so jobs share no days or counts.
 */
#include "converter/scripted/captured_days.h"

#include <algorithm>
#include <array>

#include "converter/capture/quote_dates.h"
#include "converter/capture/quote_line.h"
#include "converter/capture/trading_day.h"
#include "converter/history/sha256.h"
#include "converter/scripted/report.h"
#include "runtime/platform/processors.h"

namespace converter {
namespace {

// The bytes read at a time for a digest.
constexpr std::size_t kDigestRead = 64 * 1024;

}  // namespace

void readCapturedDays(runtime::System& system, const BatchRequest& request, const std::string& file,
                      CapturedFile& captured) {
  std::array<FigureTextRoom, kFigureCount> rooms{};
  RowTaker taker;
  taker.symbol = [&](std::string_view symbol) {
    // The days exist only from this call on and tradingLine dereferences them, so the symbol must
    // come before the first line with a valid date.
    captured.days.emplace(
        CaptureFacts{.source = file, .size = 0, .sha256 = {}, .symbol = std::string(symbol)});
  };
  taker.tradingLine = [&](const QuoteLine& line) {
    const TableRow& row = line.day();
    const std::optional<CalendarDate> date = quoteDate(row.date);
    if (!date) {
      if (captured.invalidDates++ == 0) {
        captured.firstInvalidDate = line.number();
        captured.firstInvalidText = row.date;
      }
      return;
    }
    TradingDay day{.date = *date, .values = {}, .texts = {}, .line = line.number()};
    for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
      day.values[figure] = figureValue(row.figures[figure]);
      day.texts[figure] = figureText(row.figures[figure], rooms[figure]);
    }
    captured.days->add(day);
  };
  // Stored before the check below, so the counts are already in `captured` when a capture with no
  // trading day fails.
  captured.converted = readCapture(system, request, taker);
  requireTradingDay(file, captured.converted, request);
}

bool digestOf(runtime::platform::HostPaths& host, const std::string& file, CaptureDays& days) {
  if (file == runtime::kStandardStream) return false;
  const runtime::platform::PathFacts facts = host.factsOf(file);
  if (!facts.exists() || facts.kind != runtime::platform::PathFacts::Kind::File) return false;
  std::unique_ptr<Sha256> digest = Sha256::begin();
  if (!digest) return false;
  try {
    runtime::platform::OpenedInput input = host.openToRead(file);
    if (!input.file) return false;
    // The buffer of the thread, kept from file to file.
    thread_local std::string buffer(kDigestRead, '\0');
    // Both the running total and the next read's offset: 150000 bytes in full reads go 65536,
    // 65536, 18928, then 0 ends the loop.
    std::uint64_t size = 0;
    for (;;) {
      const std::size_t got = input.file->readAt(size, buffer);
      if (got == 0) break;
      // Past `got` the buffer still holds bytes of an earlier read, perhaps another file's.
      digest->add(std::string_view(buffer.data(), got));
      size += got;
    }
    days.setBytes(size, digest->finish());
  } catch (const runtime::Error&) {
    return false;
  }
  return true;
}

int readersAtOnce(const BatchRequest& request, std::size_t files) {
  return jobsFor(request.jobs ? *request.jobs : runtime::platform::processorsAvailable(), files);
}

CapturesInOrder::CapturesInOrder(runtime::ScriptedHost& host, const BatchRequest& request,
                                 const runtime::FileRules& rules,
                                 const std::vector<std::string>& files, std::string output,
                                 bool digests)
    : host_(host),
      request_(request),
      rules_(rules),
      files_(files),
      output_(std::move(output)),
      digests_(digests) {
  const int jobs = readersAtOnce(request, files.size());
  if (jobs > 1) {
    // Made last, since its jobs use the other members through `this`.
    workers_ = std::make_unique<JobsInOrder<Read>>(files.size(), jobs,
                                                   [this](std::size_t i) { return read(i, true); });
    // Workers the host would not make leave the reading to those there are,
    // or to the calling thread.
    if (workers_->threads() < static_cast<std::size_t>(jobs)) {
      host.say(workersNote(workers_->threads(), jobs, workers_->refusal()));
      if (workers_->threads() == 0) workers_.reset();
    }
  }
}

// Declared last, workers_ is destroyed first, while output_ still exists.
CapturesInOrder::~CapturesInOrder() = default;

CapturesInOrder::Read CapturesInOrder::read(std::size_t i, bool onWorker) {
  Read done;
  const std::string& file = files_[i];
  done.job = host_.runBody(
      {.input = file, .output = output_, .rules = rules_, .onWorker = onWorker},
      [&](runtime::System& system) { readCapturedDays(system, request_, file, done.captured); });
  // A capture with no trading day fails: its bytes need no digest.
  if (digests_ && done.captured.days && done.captured.converted.counts.tradingDays != 0) {
    // The result may be ignored: on false the size stays 0 and the hash empty, as readCapturedDays
    // set them.
    digestOf(host_.paths(), file, *done.captured.days);
  }
  return done;
}

CapturedFile CapturesInOrder::take(std::size_t i, RunProgress* progress, const Progress& sofar) {
  const runtime::JobFiles jobFiles{.input = files_[i], .output = output_, .rules = rules_};
  std::optional<Read> done;
  if (workers_) done = takeShowing(*workers_, i, progress, sofar);
  std::optional<runtime::JobOutcome> end;
  if (done) end = host_.finish(jobFiles, std::move(done->job));
  // A body that met a stream on a worker runs again here, in its turn.
  if (!end) {
    // Reached without workers, or when finish gave no outcome. The new Read replaces the old one
    // whole, so no day is counted twice.
    done = read(i, false);
    end = host_.finish(jobFiles, std::move(done->job));
  }
  // The body never sets `end`; callers check it before using the days, which may be absent after a
  // failure.
  done->captured.end = *end;
  return std::move(done->captured);
}

}  // namespace converter
