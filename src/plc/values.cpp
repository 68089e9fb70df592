#include "plc/values.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "plc/check_result.h"
#include "plc/connection.h"
#include "plc/snap7_api.h"
#include "plc/value_types.h"

namespace velkast {

namespace {

// The bytes of one item's answer: its value, of its type's size.
using ItemBytes = std::vector<uint8_t>;

// The size an item takes in a request and in its answer.
constexpr std::size_t kRequestHeader = 12, kRequestItem = 12;
constexpr std::size_t kAnswerHeader = 14, kAnswerItem = 4;

// The bytes of an item's value in its answer: a bit comes in a byte of its own.
std::size_t dataBytes(const PlcAddress& address) { return address.Size == 0 ? 1 : address.Size; }

std::size_t answerBytes(const PlcAddress& address) {
  const std::size_t data = dataBytes(address);
  return kAnswerItem + data + data % 2;  // a fill byte after an odd count
}

int32_t areaCode(Area area) {
  switch (area) {
    case Area::DataBlock: return snap7::kAreaDataBlock;
    case Area::Marker: return snap7::kAreaMarker;
    case Area::Input: return snap7::kAreaInput;
    case Area::Output: return snap7::kAreaOutput;
    case Area::Counter: return snap7::kAreaCounter;
    case Area::Timer: return snap7::kAreaTimer;
    case Area::Peripheral: return snap7::kAreaPeripheral;
  }
  return snap7::kAreaDataBlock;
}

std::string_view areaName(Area area) {
  switch (area) {
    case Area::DataBlock: return "DB";
    case Area::Marker: return "M";
    case Area::Input: return "I";
    case Area::Output: return "Q";
    case Area::Counter: return "C";
    case Area::Timer: return "T";
    case Area::Peripheral: return "P";
  }
  return {};
}

// One number for each address: two addresses are the same item exactly when their keys are.
uint64_t addressKey(const PlcAddress& a) {
  return static_cast<uint64_t>(a.Area) << 56 | static_cast<uint64_t>(a.DataBlock) << 40 |
         static_cast<uint64_t>(a.Byte) << 24 | static_cast<uint64_t>(a.Bit) << 16 | a.Size;
}

bool isCounted(const PlcAddress& address) { return address.Area == Area::Counter || address.Area == Area::Timer; }

snap7::DataItem itemFor(const PlcAddress& address, uint8_t* bytes) {
  snap7::DataItem item;
  item.Area = areaCode(address.Area);
  item.DataBlock = address.Area == Area::DataBlock ? address.DataBlock : 0;
  if (isCounted(address)) {
    // One counter or timer by its number, in its own word length.
    item.WordLen = address.Area == Area::Counter ? snap7::kWordLenCounter : snap7::kWordLenTimer;
    item.Start = address.Byte;
    item.Amount = 1;
  } else if (address.Size == 0) {
    item.WordLen = snap7::kWordLenBit;
    item.Start = address.Byte * 8 + address.Bit;
    item.Amount = 1;
  } else {
    item.WordLen = snap7::kWordLenByte;
    item.Start = address.Byte;
    item.Amount = address.Size;
  }
  item.Data = bytes;
  return item;
}

// The trace's words for an item: "area DB, DB 10, start 4, length 4"; "area C, number 5".
std::string itemText(const PlcAddress& address) {
  std::string text = "area " + std::string(areaName(address.Area));
  if (isCounted(address)) return text + ", number " + std::to_string(address.Byte);
  if (address.Area == Area::DataBlock) text += ", DB " + std::to_string(address.DataBlock);
  text += ", start " + std::to_string(address.Byte);
  if (address.Size == 0) return text + "." + std::to_string(address.Bit) + ", length 1 bit";
  return text + ", length " + std::to_string(address.Size);
}

Channel channelOf(const PlcValue& value, Value measured) {
  return Channel{value.Name, std::move(measured), value.Unit, value.Names, value.Limits, Role::PlantValue, {}};
}

// A part of an item that one request reads: the whole item, or, for an item
// whose answer would not fit a request of its own, a run of its bytes.
struct Part {
  PlcAddress Address;      // where the part stands, its size the part's
  std::size_t Item = 0;    // the item it belongs to
  std::size_t Offset = 0;  // where its bytes go in the item's
};

// The reads of one run's values: the items, each once, their parts, and the answers they got.
struct ValueReads {
  std::vector<PlcAddress> Items;           // in the order the lines first name them
  std::vector<std::string> Names;          // the name of each item's first line
  std::vector<ItemBytes> Bytes;            // each item's answer
  std::vector<std::optional<FailedRead>> Refused;  // per item: the PLC's refusal, or the request's
  std::vector<std::size_t> LastPart;       // per item: the number of its last part
  std::vector<Part> Parts;                 // in the items' order
  std::vector<std::size_t> Requests;       // the parts of each request
  std::size_t Done = 0;                    // requests made so far
  std::size_t PartsDone = 0;               // parts whose answers are in
};

// The trace's name of part `i` of a request that begins at part `first`.
std::string itemStep(const ValueReads& reads, std::size_t i, std::size_t first) {
  return "Item " + std::to_string(i - first + 1) + " (" + reads.Names[reads.Parts[i].Item] + ")";
}

// Makes the next request: traces its items, reads them, and traces each answer.
Result<void> readNext(const Session& session, ValueReads& reads) {
  const std::size_t first = reads.PartsDone, count = reads.Requests[reads.Done];
  session.Trace.trace("SPS Values Request " + std::to_string(reads.Done + 1) + " of " +
                      std::to_string(reads.Requests.size()) + ": " + std::to_string(count) + " items");
  std::vector<snap7::DataItem> items;
  for (std::size_t i = first; i < first + count; ++i) {
    const Part& part = reads.Parts[i];
    items.push_back(itemFor(part.Address, reads.Bytes[part.Item].data() + part.Offset));
    session.Trace.trace("SPS " + itemStep(reads, i, first) + ": " + itemText(part.Address));
  }
  const Result<int32_t> code = session.Client.readMultiVars(items.data(), static_cast<int32_t>(items.size()));
  const Result<Verdict> request = checkResult(session.Client, session.Trace, code, "Read Values");
  if (!request) return request.failure();
  for (std::size_t i = first; i < first + count; ++i) {
    const Part& part = reads.Parts[i];
    const std::string step = itemStep(reads, i, first);
    if (request->Refused) {
      if (!reads.Refused[part.Item]) reads.Refused[part.Item] = request->Refused;
      continue;
    }
    const Result<Verdict> item = checkResult(session.Client, session.Trace, items[i - first].Result, step);
    if (!item) return item.failure();
    if (item->Refused) {
      if (!reads.Refused[part.Item]) reads.Refused[part.Item] = item->Refused;
      continue;
    }
    session.Trace.dumpHex(std::span(reads.Bytes[part.Item]).subspan(part.Offset, dataBytes(part.Address)));
  }
  reads.PartsDone += count;
  ++reads.Done;
  return {};
}

// The channel's value of a wide type's decoded value; a time stamp's is its
// age by the PLC's clock, and its text is shown too.
Result<Value> wideValue(const Session& session, const Decoded& decoded, std::string& shown) {
  if (const auto* whole = std::get_if<int64_t>(&decoded)) return Value{*whole};
  if (const auto* wide = std::get_if<uint64_t>(&decoded)) return Value{*wide};
  if (const auto* text = std::get_if<std::string>(&decoded)) return Value{*text};
  if (const auto* stamp = std::get_if<TimeStamp>(&decoded)) {
    const DateTime* clock = session.PlcClock ? &*session.PlcClock : nullptr;
    const std::optional<TimeStamp> now =
        clock && *clock != DateTime{}
            ? timeStampOf(clock->Year, static_cast<int>(clock->Month), static_cast<int>(clock->Day),
                          static_cast<int>(clock->Hour), static_cast<int>(clock->Minute),
                          static_cast<int>(clock->Second), 0)
            : std::nullopt;
    if (!now) return Failure{"the PLC's clock could not be read, so the time stamp's age is unknown", {}};
    shown = formatTimeStamp(*stamp);
    return Value{ageSeconds(*stamp, *now)};
  }
  const double real = std::get<double>(decoded);
  if (!std::isfinite(real))
    return Failure{std::string("the PLC holds no number there (") + (std::isnan(real) ? "NaN" : "infinite") + ")",
                   {}};
  return Value{real};
}

// The number a SCALE maps; nothing for a text or a bit.
std::optional<double> rawNumber(const Value& value) {
  if (const auto* whole = std::get_if<int64_t>(&value)) return static_cast<double>(*whole);
  if (const auto* wide = std::get_if<uint64_t>(&value)) return static_cast<double>(*wide);
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* single = std::get_if<float>(&value)) return *single;
  return std::nullopt;
}

}  // namespace

std::vector<std::size_t> planRequests(std::span<const PlcAddress> items, int pduLength) {
  std::vector<std::size_t> requests;
  const std::size_t pdu = pduLength > 0 ? static_cast<std::size_t>(pduLength) : 0;
  std::size_t count = 0, answer = kAnswerHeader;
  for (const PlcAddress& item : items) {
    const bool fits = count < static_cast<std::size_t>(snap7::kMaxItems) &&
                      kRequestHeader + kRequestItem * (count + 1) <= pdu && answer + answerBytes(item) <= pdu;
    if (count > 0 && !fits) {
      requests.push_back(count);
      count = 0;
      answer = kAnswerHeader;
    }
    ++count;
    answer += answerBytes(item);
  }
  if (count > 0) requests.push_back(count);
  return requests;
}

std::vector<PlcAddress> splitItem(const PlcAddress& item, int pduLength) {
  const std::size_t pdu = pduLength > 0 ? static_cast<std::size_t>(pduLength) : 0;
  // The most bytes one item's answer carries: an even number, so no fill byte follows.
  const std::size_t most =
      pdu >= kAnswerHeader + kAnswerItem + 2 ? (pdu - kAnswerHeader - kAnswerItem) & ~std::size_t{1} : 2;
  if (item.Size == 0 || isCounted(item) || kAnswerHeader + answerBytes(item) <= pdu) return {item};
  std::vector<PlcAddress> parts;
  for (std::size_t offset = 0; offset < item.Size; offset += most) {
    PlcAddress part = item;
    part.Byte = static_cast<uint16_t>(item.Byte + offset);
    part.Size = static_cast<uint16_t>(std::min(most, item.Size - offset));
    parts.push_back(part);
  }
  return parts;
}

Value decodeValue(ValueType type, std::span<const uint8_t> b) {
  const auto word = [&] { return static_cast<uint16_t>(b[0] << 8 | b[1]); };
  const auto dword = [&] { return static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]; };
  switch (type) {
    case ValueType::Bool: return b[0] != 0;
    case ValueType::Byte: case ValueType::USInt: return int64_t{b[0]};
    case ValueType::SInt: return int64_t{static_cast<int8_t>(b[0])};
    case ValueType::Word: case ValueType::UInt: return int64_t{word()};
    case ValueType::Int: return int64_t{static_cast<int16_t>(word())};
    case ValueType::DWord: case ValueType::UDInt: return int64_t{dword()};
    case ValueType::DInt: case ValueType::Time: return int64_t{static_cast<int32_t>(dword())};
    case ValueType::Real: return std::bit_cast<float>(dword());
  }
  return int64_t{0};
}

Result<GroupResult> measurePlcValues(const Session& session) {
  const std::vector<ValueLine>& lines = session.Profile.Values;
  GroupResult result;
  const auto fail = [&](FailedRead failed) {
    session.Out(failed);
    result.Failed = true;
  };
  if (lines.empty()) {
    fail({"PLC Values", "the profile has no value lines (SPS-Value..: )", true});
    return result;
  }
  // The values the run still has room for, their items (each once), and the requests.
  ValueReads reads;
  std::vector<std::optional<std::size_t>> itemOf(lines.size());
  std::unordered_map<uint64_t, std::size_t> itemAt;  // by the address's key
  std::size_t shown = 0, leftOut = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].Value) continue;
    if (static_cast<int>(shown) >= session.ChannelRoom) {
      ++leftOut;
      continue;
    }
    ++shown;
    const PlcAddress& address = lines[i].Value->Address;
    const auto [known, isNew] = itemAt.emplace(addressKey(address), reads.Items.size());
    itemOf[i] = known->second;
    if (isNew) {
      reads.Items.push_back(address);
      reads.Names.push_back(lines[i].Value->Name);
    }
  }
  reads.Refused.resize(reads.Items.size());
  std::vector<PlcAddress> parts;
  for (std::size_t item = 0; item < reads.Items.size(); ++item) {
    reads.Bytes.emplace_back(dataBytes(reads.Items[item]));
    std::size_t offset = 0;
    for (const PlcAddress& part : splitItem(reads.Items[item], session.Link.NegotiatedPdu)) {
      reads.Parts.push_back({part, item, offset});
      parts.push_back(part);
      offset += dataBytes(part);
    }
    reads.LastPart.push_back(reads.Parts.size() - 1);
  }
  reads.Requests = planRequests(parts, session.Link.NegotiatedPdu);
  // The texts the group's summary gains: a string's, a time stamp's.
  std::vector<std::string> texts;
  // In the lines' order: a line's request is made when the first of its lines comes.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const ValueLine& line = lines[i];
    if (!line.Value) {
      fail({"Value line " + std::to_string(line.Number) + " (" + line.Label + ")", line.Problem, true});
      continue;
    }
    if (!itemOf[i]) continue;  // left out
    const std::size_t item = *itemOf[i];
    while (reads.PartsDone <= reads.LastPart[item])
      if (const Result<void> read = readNext(session, reads); !read) return read.failure();
    const PlcValue& value = *line.Value;
    if (reads.Refused[item]) {
      fail({"Value " + value.Name, reads.Refused[item]->Text, false});
      continue;
    }
    Value measured;
    std::string shown;
    if (value.Wide) {
      const Result<Decoded> decoded = decode(*value.Wide, reads.Bytes[item]);
      Result<Value> wide = decoded ? wideValue(session, *decoded, shown) : Result<Value>(decoded.failure());
      if (!wide) {
        fail({"Value " + value.Name, wide.failure().Text, false});
        continue;
      }
      measured = std::move(*wide);
    } else {
      measured = decodeValue(value.Type, reads.Bytes[item]);
    }
    if (const float* real = std::get_if<float>(&measured); real && !std::isfinite(*real)) {
      fail({"Value " + value.Name, std::string("the PLC holds no number there (") +
                                       (std::isnan(*real) ? "NaN" : "infinite") + ")",
            false});
      continue;
    }
    if (value.Scale)
      if (const std::optional<double> raw = rawNumber(measured)) measured = value.Scale->of(*raw);
    if (const auto* text = std::get_if<std::string>(&measured)) shown = *text;
    if (!shown.empty() || std::holds_alternative<std::string>(measured)) texts.push_back(value.Name + ": " + shown);
    Channel channel = channelOf(value, measured);
    if (!std::holds_alternative<std::string>(measured)) channel.Shown = shown;  // a time stamp's
    session.Out(channel);
  }
  if (!texts.empty()) {
    result.Detail = " (";
    for (std::size_t i = 0; i < texts.size(); ++i) result.Detail += (i > 0 ? "; " : "") + texts[i];
    result.Detail += ")";
  }
  if (leftOut > 0)
    fail({"PLC Values", std::to_string(leftOut) + " value" + (leftOut == 1 ? "" : "s") +
                            " left out: a sensor shows at most " + std::to_string(session.MostChannels) + " channels",
          true});
  return result;
}

}  // namespace velkast
