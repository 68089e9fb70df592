// The line dialects, Orion's script monitors and ConText's reader: a channel
// is a keyed line (Orion: a Message. and a Statistic. line and a blank one;
// ConText: one ConText. line), a summary or an error a "# " line, every line
// ended by CR LF and written as the run goes. No text breaks its line: each
// control character in it becomes a blank.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "report/dialect_writer.h"

namespace velkast {

// The writers of the two line dialects.
std::unique_ptr<DialectWriter> makeOrionWriter();
std::unique_ptr<DialectWriter> makeConTextWriter();

// The Orion and ConText key of a channel name: blank / \ [ ] * ( ) : become "_".
std::string channelKey(std::string_view name);

}  // namespace velkast
