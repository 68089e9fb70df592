#include "run_state.h"

#include "plc/s7_client.h"

namespace velkast {

RunState::RunState() = default;
RunState::~RunState() = default;

}  // namespace velkast
