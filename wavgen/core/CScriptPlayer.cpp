#include "wavgen/core/CScriptPlayer.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "wavgen/core/CSampBlockWriter.h"
#include "wavgen/core/CSampBuffWriter.h"

namespace KavorElectronics::WavGen::ModCore {

namespace {

// One download buffer with the writer bound to it before every chunk.
class Sink {
 public:
  // A chunkLen of 1000 with a blockLen of 256 needs 1000 + 3 x 256 = 1768 slots; the partial last
  // block ends on the last slot.
  explicit Sink(const PlayOptions& o) : chunkLen_(o.chunkLen), blockLen_(o.blockLen) {
    if (blockLen_ == 0) {
      writer_ = std::make_unique<CSampBuffWriter>();
      buffer_.resize(chunkLen_);
    } else {
      writer_ = std::make_unique<CSampBlockWriter>(blockLen_, blockLen_);
      // Every complete block is followed by a gap, the last one included.
      buffer_.resize(static_cast<size_t>(chunkLen_) + (chunkLen_ / blockLen_) * blockLen_);
    }
  }
  ISamplesWriter* Writer() { return writer_.get(); }
  void Bind() {
    // Stale words must not pass for samples.
    std::fill(buffer_.begin(), buffer_.end(), 0xDEAD);
    // Binding before each chunk restarts both the position and the block count, so every chunk
    // begins at slot 0.
    writer_->Init(buffer_.data(), chunkLen_);
  }
  // Appends the first count samples of the chunk.
  void Collect(uint32_t count, std::vector<uint16_t>& out) const {
    for (uint32_t j = 0; j < count; ++j) {
      // This skips the gaps: with a blockLen of 256, sample 300 lies in block 1, which starts at
      // slot 512, so it sits at slot 556.
      const size_t slot = blockLen_ == 0 ? j : j + static_cast<size_t>(j / blockLen_) * blockLen_;
      out.push_back(buffer_[slot]);
    }
  }

 private:
  uint32_t chunkLen_;
  uint32_t blockLen_;
  std::vector<uint16_t> buffer_;
  std::unique_ptr<ISampBuffWriter> writer_;
};

std::string SegText(uint32_t seg) { return "segment " + std::to_string(seg) + ": "; }

}  // namespace

uint64_t PlayedScript::StreamLength() const {
  uint64_t total = 0;
  for (const PlayRun& r : runs) {
    // Lines naming a segment that does not exist count as empty; Expand skips them too, so reserve
    // matches what is inserted.
    if (r.seg < segments.size()) total += static_cast<uint64_t>(segments[r.seg].size()) * r.repeats;
  }
  return total;
}

std::vector<uint16_t> PlayedScript::Expand(uint64_t maxSamples) const {
  const uint64_t len = StreamLength();
  // The length is checked before any allocation, so a line repeated millions of times fails at
  // once.
  if (len > maxSamples) {
    throw std::length_error("played stream of " + std::to_string(len) + " samples is longer than " +
                            std::to_string(maxSamples));
  }
  std::vector<uint16_t> out;
  out.reserve(static_cast<size_t>(len));
  for (const PlayRun& r : runs) {
    if (r.seg >= segments.size()) continue;
    const auto& s = segments[r.seg];
    for (uint32_t i = 0; i < r.repeats; ++i) out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

CScriptPlayer::CScriptPlayer(PlayOptions options) : options_(options) {
  // A sink of zero samples could never take a sample, so no segment could finish.
  if (options_.chunkLen == 0) throw std::invalid_argument("script player: chunk length must be at least 1");
}

bool CScriptPlayer::ReadLayout(const WriteSegs& script, PlayedScript& out) const {
  // The clock and sequencer use are recorded before any check, so a refused layout still reports
  // them.
  out.sclk = script.GetSclk();
  out.sequencer = script.IsSequencerUsed();
  const uint32_t n = script.GetNumSegs();
  if (n >= kMaxSegments) {
    out.error = "script has " + std::to_string(n) + " segments, more than the memory can number";
    return false;
  }
  // Both tables get a slot for every segment, since WriteAll writes all of them whatever the runs
  // name.
  out.segments.assign(n, {});
  out.prefixes.assign(n, {});
  if (!out.sequencer) {
    if (n > 1) {
      out.error = "script without the sequencer has " + std::to_string(n) + " segments";
      return false;
    }
    // Without the sequencer, the one segment is a single run; zero segments give an empty stream.
    if (n == 1) out.runs.push_back({0, 1, 0});
    return true;
  }
  const uint32_t lines = script.GetNumSeqLines();
  out.runs.reserve(lines);
  for (uint32_t line = 0; line < lines; ++line) {
    PlayRun run;
    if (!script.GetSeqLine(line, run.seg, run.repeats, run.flag)) {
      out.error = "sequence line " + std::to_string(line) + " cannot be read";
      return false;
    }
    if (run.seg >= n) {
      out.error = "sequence line " + std::to_string(line) + " names segment " + std::to_string(run.seg) +
                  " of " + std::to_string(n);
      return false;
    }
    out.runs.push_back(run);
  }
  return true;
}

void CScriptPlayer::ResolveMarker(const WriteSegs& script, PlayedScript& out) const {
  PlayMarker& m = out.marker;
  // The marker is asked for twice, without and with the repetition, and the two answers must agree
  // on line, segment and offset.
  m.defined = script.GetMarkerInfo(&m.seqLine, nullptr, &m.seg, &m.offset);
  if (!m.defined) {
    m.seqLine = m.seg = m.offset = 0;
  }
  uint32_t line = 0, seg = 0, offset = 0;
  if (script.GetMarkerInfo(&line, &m.repetition, &seg, &offset) != m.defined || line != m.seqLine ||
      (m.defined && (seg != m.seg || offset != m.offset))) {
    out.error = "marker answers differ with and without the repetition";
    return;
  }
  if (!m.defined || out.runs.empty()) return;
  if (m.seqLine >= out.runs.size()) {
    out.error = "marker line " + std::to_string(m.seqLine) + " is beyond the played lines";
    return;
  }
  uint64_t start = 0;
  for (uint32_t l = 0; l < m.seqLine; ++l) {
    start += static_cast<uint64_t>(out.segments[out.runs[l].seg].size()) * out.runs[l].repeats;
  }
  if (m.seg != out.runs[m.seqLine].seg) {
    out.error = "marker segment " + std::to_string(m.seg) + " is not the segment of its line";
    return;
  }
  if (m.offset >= out.segments[m.seg].size()) {
    out.error = "marker offset " + std::to_string(m.offset) + " is beyond its segment";
    return;
  }
  m.sample = start + m.offset;
}

namespace {

// The writing state of one script of a lock-step group.
struct Lane {
  WriteSegs* script;
  PlayedScript* out;
  WriteSegs::SegWrCtx ctx;
  // Samples this lane wrote for the current segment, prefix included.
  uint64_t total = 0;
};

// Records the error on the lane's own output and returns false, so callers can return its result
// directly.
bool Fail(std::vector<Lane>& lanes, size_t which, const std::string& text) {
  lanes[which].out->error = text;
  return false;
}

// Writes every segment of the lanes in lock-step, as the units do.
bool WriteAll(std::vector<Lane>& lanes, Sink* sinks, const PlayOptions& o, uint32_t n) {
  for (size_t k = 0; k < lanes.size(); ++k) lanes[k].ctx.pWriter_ = sinks[k].Writer();
  for (uint32_t seg = 0; seg < n; ++seg) {
    for (size_t k = 0; k < lanes.size(); ++k) {
      Lane& l = lanes[k];
      l.total = 0;
      l.script->StartWriteSegment(l.ctx, seg, o.writePrefix);
      if (l.ctx.ErrorBit()) return Fail(lanes, k, SegText(seg) + "error bit after the start");
    }
    const uint32_t len = lanes[0].script->GetSegmentLen(seg);
    // The prefix is at most a segment long; anything beyond means the script runs away.
    const uint64_t bound = 2ull * len + 64;
    // Lane 0 decides when a segment is done; the other lanes must finish on the same chunk.
    for (uint64_t chunk = 0; !lanes[0].ctx.IsFinished(); ++chunk) {
      uint32_t first = 0;
      for (size_t k = 0; k < lanes.size(); ++k) {
        Lane& l = lanes[k];
        sinks[k].Bind();
        const uint32_t count = l.script->WriteSegmentChunk(l.ctx);
        if (l.ctx.ErrorBit()) {
          return Fail(lanes, k, SegText(seg) + "error bit after chunk " + std::to_string(chunk));
        }
        // Collect reads only the slots of one chunk, so a larger count is refused before it runs.
        if (count > o.chunkLen) return Fail(lanes, k, SegText(seg) + "chunk larger than the sink");
        if (k == 0) {
          first = count;
        } else if (count != first || l.ctx.IsFinished() != lanes[0].ctx.IsFinished()) {
          return Fail(lanes, k,
                      SegText(seg) + "chunk " + std::to_string(chunk) + " out of step with the I script");
        }
        sinks[k].Collect(count, l.out->segments[seg]);
        l.total += count;
      }
      // A chunk that writes nothing without finishing would otherwise loop forever.
      if (first == 0 && !lanes[0].ctx.IsFinished()) {
        return Fail(lanes, 0, SegText(seg) + "chunk wrote nothing and did not finish");
      }
      // With a len of 1000 the bound is 2064 samples; the other lanes match lane 0 by the step
      // check.
      if (lanes[0].total > bound) return Fail(lanes, 0, SegText(seg) + "more samples than the segment holds");
    }
    for (size_t k = 0; k < lanes.size(); ++k) {
      Lane& l = lanes[k];
      const uint32_t prefix = l.ctx.nPrefixWritten_;
      auto& samples = l.out->segments[seg];
      // Each lane must have written exactly the segment length plus the prefix it reports.
      if (l.total != static_cast<uint64_t>(len) + prefix || !l.ctx.IsFinished()) {
        return Fail(lanes, k,
                    SegText(seg) + "wrote " + std::to_string(l.total) + " samples for a length of " +
                        std::to_string(len) + " and a prefix of " + std::to_string(prefix));
      }
      // The prefix is written ahead of the segment's own samples.
      l.out->prefixes[seg].assign(samples.begin(), samples.begin() + prefix);
      samples.erase(samples.begin(), samples.begin() + prefix);
      // The second argument is true only for the last segment.
      l.script->EndWriteSegment(l.ctx, seg + 1 == n);
      if (l.ctx.ErrorBit()) return Fail(lanes, k, SegText(seg) + "error bit after the end");
    }
  }
  return true;
}

}  // namespace

PlayedScript CScriptPlayer::Play(WriteSegs& script) const {
  PlayedScript out;
  if (!ReadLayout(script, out)) return out;
  std::vector<Lane> lanes(1);
  lanes[0].script = &script;
  lanes[0].out = &out;
  Sink sink(options_);
  if (!WriteAll(lanes, &sink, options_, script.GetNumSegs())) return out;
  // The marker is resolved only after writing, since it needs the written segment sizes.
  ResolveMarker(script, out);
  return out;
}

std::pair<PlayedScript, PlayedScript> CScriptPlayer::PlayIQ(WriteSegs& scriptI, WriteSegs& scriptQ) const {
  std::pair<PlayedScript, PlayedScript> out;
  if (!ReadLayout(scriptI, out.first) || !ReadLayout(scriptQ, out.second)) return out;
  const auto refuse = [&out](const std::string& text) {
    out.second.error = "I/Q pair refused: " + text;
    return out;
  };
  const uint32_t n = scriptI.GetNumSegs();
  if (n != scriptQ.GetNumSegs()) return refuse("segment counts differ");
  if (scriptI.GetSumSegsLen() != scriptQ.GetSumSegsLen()) return refuse("total lengths differ");
  if (scriptI.GetNumSeqLines() != scriptQ.GetNumSeqLines()) return refuse("sequence line counts differ");
  if (scriptI.IsSequencerUsed() != scriptQ.IsSequencerUsed()) return refuse("sequencer use differs");
  if (scriptI.GetSclk() != scriptQ.GetSclk()) return refuse("sample clocks differ");
  for (uint32_t s = 0; s < n; ++s) {
    if (scriptI.GetSegmentLen(s) != scriptQ.GetSegmentLen(s)) {
      return refuse("length of segment " + std::to_string(s) + " differs");
    }
  }
  if (out.first.runs.size() != out.second.runs.size()) return refuse("played lines differ");
  for (size_t l = 0; l < out.first.runs.size(); ++l) {
    const PlayRun& a = out.first.runs[l];
    const PlayRun& b = out.second.runs[l];
    if (a.seg != b.seg || a.repeats != b.repeats || a.flag != b.flag) {
      return refuse("sequence line " + std::to_string(l) + " differs");
    }
  }
  std::vector<Lane> lanes(2);
  lanes[0].script = &scriptI;
  lanes[0].out = &out.first;
  lanes[1].script = &scriptQ;
  lanes[1].out = &out.second;
  // Each lane gets its own sink, bound and collected in turn within every chunk.
  Sink sinks[2] = {Sink(options_), Sink(options_)};
  if (!WriteAll(lanes, sinks, options_, n)) return out;
  // Each script's marker is resolved on its own, so a bad marker shows as an error on that side
  // only.
  ResolveMarker(scriptI, out.first);
  ResolveMarker(scriptQ, out.second);
  return out;
}

}  // namespace KavorElectronics::WavGen::ModCore
