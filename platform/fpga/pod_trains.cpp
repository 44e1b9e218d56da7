/*
 * Maps strobe registers to the pod trains they close and decodes a finished SerialTrain into delay
 * codes, attenuator settings or two offset-DAC frames. kStrobes is the single table behind both
 * lookups: podTrainOf searches it by strobe and podTrainStrobe by id. describePodTrain joins the
 * two. It picks the decoder from the train's strobe and formats the decoded fields as one line of
 * text.
 */
#include "platform/fpga/pod_trains.h"

#include <cstdio>

namespace platform::fpga {
namespace {

struct StrobeEntry {
  std::uint16_t strobe;
  PodTrainId id;
};
// The second pod's strobes sit 0x14 above the first pod's, the same distance as between their data
// registers 0x180 and 0x194.
constexpr StrobeEntry kStrobes[] = {
    {0x184, {0, PodTrainKind::Delay, 0}},      {0x188, {0, PodTrainKind::Attenuator, 0}},
    {0x190, {0, PodTrainKind::Attenuator, 1}}, {0x18C, {0, PodTrainKind::Offset, 0}},
    {0x198, {1, PodTrainKind::Delay, 0}},      {0x19C, {1, PodTrainKind::Attenuator, 0}},
    {0x1A4, {1, PodTrainKind::Attenuator, 1}}, {0x1A0, {1, PodTrainKind::Offset, 0}},
};

PodDacFrame frameAt(const SerialTrain& t, std::size_t first) {
  PodDacFrame f;
  // Frame bits 0-7 are skipped; for the second frame first is 32, so its command comes from train
  // bits 40-43.
  f.command = static_cast<std::uint8_t>(bitsMsbFirst(t.bits, first + 8, 4));
  f.address = static_cast<std::uint8_t>(bitsMsbFirst(t.bits, first + 12, 4));
  f.data = static_cast<std::uint16_t>(bitsMsbFirst(t.bits, first + 16, 12));
  return f;
}

}  // namespace

std::optional<PodTrainId> podTrainOf(std::uint16_t strobe) {
  for (const auto& e : kStrobes) {
    if (e.strobe == strobe) return e.id;
  }
  return std::nullopt;
}

std::uint16_t podTrainStrobe(PodTrainId id) {
  for (const auto& e : kStrobes) {
    if (e.id.pod == id.pod && e.id.kind == id.kind &&
        (id.kind != PodTrainKind::Attenuator || e.id.attenuator == id.attenuator)) {
      return e.strobe;
    }
  }
  // 0 for an id the table does not hold, for example pod 2.
  return 0;
}

// Any pod other than 0 gets the second pod's register.
std::uint16_t podDataRegister(int pod) { return pod == 0 ? 0x180 : 0x194; }

PodDelayTrain decodePodDelayTrain(const SerialTrain& t) {
  PodDelayTrain d;
  d.clockRate = static_cast<std::uint8_t>(bitsLsbFirst(t.bits, 0, 1));
  for (int n = 0; n < kPodLines; ++n) {
    d.codes[n] = static_cast<std::uint16_t>(bitsLsbFirst(t.bits, kPodDelayBitOfLine[n], 10));
  }
  return d;
}

PodAttenTrain decodePodAttenTrain(const SerialTrain& t) {
  PodAttenTrain a;
  // code and channel cover only bits 0-10, so bit 11 shows up only in value.
  a.value = static_cast<std::uint16_t>(bitsLsbFirst(t.bits, 0, 12));
  a.code = static_cast<std::uint8_t>(a.value & 0xFF);
  a.channel = static_cast<std::uint8_t>((a.value >> 8) & 0x7);
  return a;
}

PodOffsetTrain decodePodOffsetTrain(const SerialTrain& t) { return {frameAt(t, 0), frameAt(t, 32)}; }

std::optional<std::string> describePodTrain(const SerialTrain& t) {
  const auto id = podTrainOf(t.strobe);
  // A train that ended with the select dropping gives nothing, even if its bits went to a pod data
  // register.
  if (!id || !t.strobed) return std::nullopt;
  // snprintf cuts text at 256 bytes, and each piece is formatted on its own before being appended.
  char buf[256];
  std::string out;
  switch (id->kind) {
    case PodTrainKind::Delay: {
      const PodDelayTrain d = decodePodDelayTrain(t);
      std::snprintf(buf, sizeof buf, "pod %d delay lines: clock %u, codes", id->pod, d.clockRate);
      out = buf;
      for (int n = 0; n < kPodLines; ++n) {
        // Lines are labelled 1-14 while codes is indexed 0-13.
        std::snprintf(buf, sizeof buf, " %d:%u", n + 1, d.codes[n]);
        out += buf;
      }
      break;
    }
    case PodTrainKind::Attenuator: {
      const PodAttenTrain a = decodePodAttenTrain(t);
      std::snprintf(buf, sizeof buf, "pod %d attenuator %d: code %u, channel %u", id->pod, id->attenuator,
                    a.code, a.channel);
      out = buf;
      break;
    }
    case PodTrainKind::Offset: {
      const PodOffsetTrain o = decodePodOffsetTrain(t);
      std::snprintf(
          buf, sizeof buf,
          "pod %d offset DACs: frame A command %u address %u data %u, frame B command %u address %u data %u",
          id->pod, o.a.command, o.a.address, o.a.data, o.b.command, o.b.address, o.b.data);
      out = buf;
      break;
    }
  }
  return out;
}

}  // namespace platform::fpga
