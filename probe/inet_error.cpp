// PLACEHOLDER until the real code lands.
#include "probe/checks.h"
namespace sondel {
uint8_t MapInternetError(uint32_t) { return 1; }
}
