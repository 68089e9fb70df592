// PRTG's dialect: the EXE/XML sensor's document, written as the run goes,
// every line ended by CR LF. Texts are XML-escaped, every "&" included, and
// hold no control character.
#pragma once

#include <memory>

#include "report/dialect_writer.h"

namespace velkast {

std::unique_ptr<DialectWriter> makePrtgWriter();

}  // namespace velkast
