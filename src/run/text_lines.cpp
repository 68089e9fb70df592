#include "run/text_lines.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "utf8.h"

namespace velkast {

namespace {

// One text being cut into lines, a chunk at a time.
struct LineCutter {
  std::size_t Keep;                // bytes kept of each line; the rest is dropped
  std::string Line;                // the line so far, at most Keep bytes
  bool Pending = false;            // a line has begun that no line end has closed yet
  bool Ended = false;              // a byte 1A ended the text
  const std::function<void(std::string_view)>& OnLine;
};

// Adds bytes of the line so far, as many as it keeps.
void keep(LineCutter& cutter, std::string_view bytes) {
  if (bytes.empty()) return;
  cutter.Pending = true;
  if (cutter.Line.size() < cutter.Keep) cutter.Line.append(bytes.substr(0, cutter.Keep - cutter.Line.size()));
}

void feed(LineCutter& cutter, std::string_view chunk) {
  if (chunk.empty()) return;  // an empty view may have no bytes to point at, which memchr must not see
  // Only LF, CR and 1A mean something; the next of each is found with memchr,
  // so that the bytes between them are taken at once.
  const char* const end = chunk.data() + chunk.size();
  const auto next = [end](const char* from, char c) {
    const void* found = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return found ? static_cast<const char*>(found) : end;
  };
  const char* at = chunk.data();
  const char* lf = next(at, '\n');
  const char* cr = next(at, '\r');
  const char* eof = next(at, '\x1A');
  while (at < end) {
    const char* special = std::min({lf, cr, eof});
    keep(cutter, std::string_view(at, static_cast<std::size_t>(special - at)));
    if (special == end) return;
    if (special == eof) {
      cutter.Ended = true;
      return;
    }
    if (special == lf) {
      cutter.OnLine(cutter.Line);
      cutter.Line.clear();
      cutter.Pending = false;
      lf = next(special + 1, '\n');
    } else {  // a CR is dropped: CR LF ends the line at its LF, a lone CR ends nothing
      cr = next(special + 1, '\r');
    }
    at = special + 1;
  }
}

void finish(LineCutter& cutter) {
  if (cutter.Pending) cutter.OnLine(cutter.Line);
}

// The encoding a file's first bytes declare, once they are known.
enum class Encoding { Unknown, Bytes, Utf16Le, Utf16Be };

// One text being decoded into 8-bit bytes (UTF-8 for UTF-16), a chunk at a time.
struct Decoder {
  Encoding Kind = Encoding::Unknown;
  std::string Start;     // the first bytes, until they show the encoding
  std::string Odd;       // a lone byte of a UTF-16 code unit, until its partner comes
  char16_t High = 0;     // a high surrogate, until its low one comes
  std::string Out;       // the decoded bytes of the chunk
};

void decodeUtf16(Decoder& decoder, std::string_view bytes) {
  const auto unit = [&](char16_t u) {
    if (decoder.High != 0) {
      const char16_t high = decoder.High;
      decoder.High = 0;
      if (u >= 0xDC00 && u <= 0xDFFF) {
        appendUtf8(decoder.Out, 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(u) - 0xDC00));
        return;
      }
      appendUtf8(decoder.Out, 0xFFFD);  // a high surrogate without its low one
    }
    if (u >= 0xD800 && u <= 0xDBFF) decoder.High = u;
    else if (u >= 0xDC00 && u <= 0xDFFF) appendUtf8(decoder.Out, 0xFFFD);
    else appendUtf8(decoder.Out, u);
  };
  const bool little = decoder.Kind == Encoding::Utf16Le;
  std::size_t i = 0;
  if (!decoder.Odd.empty() && !bytes.empty()) {
    const char pair[2] = {decoder.Odd[0], bytes[0]};
    decoder.Odd.clear();
    const auto b0 = static_cast<unsigned char>(pair[0]), b1 = static_cast<unsigned char>(pair[1]);
    unit(static_cast<char16_t>(little ? b0 | b1 << 8 : b0 << 8 | b1));
    i = 1;
  }
  for (; i + 1 < bytes.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
    unit(static_cast<char16_t>(little ? b0 | b1 << 8 : b0 << 8 | b1));
  }
  if (i < bytes.size()) decoder.Odd.push_back(bytes[i]);
}

// The decoded bytes of the next chunk; an empty chunk ends the text.
std::string_view decode(Decoder& decoder, std::string_view chunk) {
  decoder.Out.clear();
  if (decoder.Kind == Encoding::Unknown) {
    decoder.Start.append(chunk);
    std::string start = std::move(decoder.Start);
    decoder.Start.clear();
    std::size_t mark = 0;
    if (start.starts_with("\xFF\xFE")) decoder.Kind = Encoding::Utf16Le, mark = 2;
    else if (start.starts_with("\xFE\xFF")) decoder.Kind = Encoding::Utf16Be, mark = 2;
    else if (start.starts_with("\xEF\xBB\xBF")) decoder.Kind = Encoding::Bytes, mark = 3;
    else if (start.size() >= 3 || chunk.empty()) decoder.Kind = Encoding::Bytes;
    else {
      decoder.Start = std::move(start);  // too few bytes yet to tell
      return {};
    }
    const std::string_view text = std::string_view(start).substr(mark);
    if (decoder.Kind == Encoding::Bytes) decoder.Out.assign(text);
    else decodeUtf16(decoder, text);
    return decoder.Out;
  }
  if (decoder.Kind == Encoding::Bytes) return chunk;
  decodeUtf16(decoder, chunk);
  if (chunk.empty() && decoder.High != 0) {
    appendUtf8(decoder.Out, 0xFFFD);
    decoder.High = 0;
  }
  return decoder.Out;
}

}  // namespace

std::vector<std::string> splitTextLines(std::string_view bytes) {
  std::vector<std::string> lines;
  const std::function<void(std::string_view)> collect = [&](std::string_view line) { lines.emplace_back(line); };
  LineCutter cutter{std::string::npos, {}, false, false, collect};
  Decoder decoder;
  feed(cutter, decode(decoder, bytes));
  if (!cutter.Ended) feed(cutter, decode(decoder, {}));
  finish(cutter);
  return lines;
}

bool readTextLines(const std::string& path, std::size_t keep, const std::function<void(std::string_view)>& onLine) {
  LineCutter cutter{keep, {}, false, false, onLine};
  Decoder decoder;
  const bool read = platform::readFileChunks(path, [&](std::string_view chunk) {
    feed(cutter, decode(decoder, chunk));
    return !cutter.Ended;
  });
  if (!read && !cutter.Ended) return false;
  if (!cutter.Ended) feed(cutter, decode(decoder, {}));
  finish(cutter);
  return true;
}

}  // namespace velkast
