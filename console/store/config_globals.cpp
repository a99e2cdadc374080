// config_globals.cpp - the configuration image and the editor's scratch record.
#include "console/store/config_record.h"

namespace pellimor {

ConfigImage g_ConfigImage{};
VigrelRecord g_EditRecord{};
VigrelRecord* g_pEditRecord = nullptr;

} // namespace pellimor
